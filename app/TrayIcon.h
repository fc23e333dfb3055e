// The tray icon: fifteen states (not connected, connected, the frames of the sync animation,
// and a sync that finished with errors), a tooltip that repeats the status line, and the menu
// whose commands go to the core window. Every operation may be called from any thread; the
// work is done on the window thread.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>
#include <string>

#include "ui/Messages.h"

class QMenu;
class QSystemTrayIcon;
class QAction;

namespace app {

inline constexpr int kTrayStateCount = 15;
inline constexpr int kTrayNotConnected = 0;
inline constexpr int kTrayConnected = 1;
inline constexpr int kTraySyncing = 2;  // and the eleven frames after it
inline constexpr int kTraySyncErrors = 14;
// At most this many characters of the status line show in the tooltip.
inline constexpr size_t kTrayTipMax = 63;

class cTrayIcon {
public:
    cTrayIcon();
    ~cTrayIcon();
    cTrayIcon(const cTrayIcon&) = delete;
    cTrayIcon& operator=(const cTrayIcon&) = delete;

    void Create(ui::Window owner, int state, unsigned menuId);
    void SetIcon(int state);
    void SetTip(const char16_t* text);
    void EnableItem(unsigned command, bool enable);
    void ShowMenu();
    void Remove();

    // Whether the desktop has a tray; tests can decide it (1 yes, 0 no, -1 ask the desktop).
    static bool IsAvailable();
    static void SetAvailableOverride(int available);

    // What the icon shows, for tests and the screenshots.
    bool IsCreated() const { return m_owner != 0; }
    int State() const { return m_state; }
    std::u16string Tip() const;
    // The tooltip as the icon shows it: the program's name with the status line.
    std::u16string ShownTip() const;
    bool IsItemEnabled(unsigned command) const;
    QMenu* Menu() const { return m_menu.get(); }
    // Chooses a menu item as the user would.
    void TriggerItem(unsigned command);

private:
    QAction* Item(unsigned command) const;

    ui::Window m_owner = 0;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    QIcon m_icons[kTrayStateCount];
    bool m_loaded[kTrayStateCount] = {};
    int m_state = -1;
    QString m_tip;
};

}  // namespace app

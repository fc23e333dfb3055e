/*
 * Shows the program's state as a tray icon with a tooltip and a menu, and turns clicks on them
 * into messages to an owner window. Create builds the menu and, if a tray is available, the icon;
 * SetIcon and SetTip do nothing until it has recorded the owner. The menu exists without a tray
 * too, so its items can still be enabled and triggered. Work on the Qt objects goes through
 * RunOnWindowThread with lambdas that capture locals by reference, so it relies on that call
 * returning after the work is done. Remove undoes everything and leaves the object ready for
 * another Create.
 */
#include "app/TrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <atomic>

#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/Templates.h"
#include "ui/Art.h"
#include "ui/LanguageTexts.h"
#include "ui/Window.h"

namespace app {

namespace {
// Atomic because IsAvailable reads it on the calling thread, before any switch to the window
// thread.
std::atomic<int> g_availableOverride{-1};

QString ToQ(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}
}  // namespace

cTrayIcon::cTrayIcon() = default;

// release() drops the pointers without deleting what they point to; after Remove both are already
// null.
cTrayIcon::~cTrayIcon() {
    // The Qt objects must go while the application object exists; Remove has done that
    // unless the program ended without it.
    m_icon.release();
    m_menu.release();
}

bool cTrayIcon::IsAvailable() {
    int forced = g_availableOverride.load();
    if (forced >= 0) return forced != 0;
    bool available = false;
    ui::RunOnWindowThread([&] { available = QSystemTrayIcon::isSystemTrayAvailable(); });
    return available;
}

void cTrayIcon::SetAvailableOverride(int available) {
    g_availableOverride = available;
}

// A repeated call keeps the existing menu and icon and renews the owner, state and tooltip. If
// menuId has no template, the icon simply gets no menu.
void cTrayIcon::Create(ui::Window owner, int state, unsigned menuId) {
    ui::RunOnWindowThread([&] {
        m_owner = owner;
        if (!m_menu) {
            if (const resources::cMenuTemplate* t = resources::FindMenuTemplate(menuId)) {
                m_menu = std::make_unique<QMenu>();
                for (size_t i = 0; i < t->itemCount; ++i) {
                    const resources::cMenuItem& item = t->items[i];
                    // A command of 0 marks a separator.
                    if (!item.command) {
                        m_menu->addSeparator();
                        continue;
                    }
                    const char16_t* text = core::LanguageMenuText(menuId, item.command);
                    QAction* action = m_menu->addAction(ToQ(text ? text : item.text));
                    // Item finds the action again by this number.
                    action->setData(item.command);
                    action->setEnabled(!item.grayed);
                    unsigned command = item.command;
                    // m_owner is read when the item is chosen, not when the menu is built, so a
                    // later Create with another owner redirects the commands.
                    QObject::connect(action, &QAction::triggered, [this, command] {
                        ui::Send(m_owner, ui::WM_COMMAND, ui::MakeWParam(command, 0));
                    });
                }
                // Before the menu shows, the owner brings an open main window forward.
                QObject::connect(m_menu.get(), &QMenu::aboutToShow,
                                 [this] { ui::Send(m_owner, ui::UM_TRAY_MENU_OPENING); });
            }
        }
        if (IsAvailable() && !m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>();
            if (m_menu) m_icon->setContextMenu(m_menu.get());
            QObject::connect(
                m_icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
                    // Tray hosts of today deliver a click rather than a double-click.
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                        ui::Send(m_owner, ui::UM_TRAY_NOTIFY, 0, ui::WM_LBUTTONDBLCLK);
                });
        }
        // Comes after m_owner is set, since SetIcon ignores calls without an owner, and before
        // show, so that the icon has a picture when it appears.
        SetIcon(state);
        if (m_icon) {
            m_icon->setToolTip(QString::fromStdU16String(ShownTip()));
            m_icon->show();
        }
    });
}

// Accepts 0 to 14 and ignores the rest. Each picture is loaded on first use and kept, so the sync
// animation does not reload its frames. The state is recorded even when there is no tray icon.
void cTrayIcon::SetIcon(int state) {
    if (state < 0 || state >= kTrayStateCount) return;
    ui::RunOnWindowThread([&] {
        if (!m_owner) return;
        if (!m_loaded[state]) {
            m_icons[state] = ui::TrayStateIcon(state);
            m_loaded[state] = true;
        }
        m_state = state;
        if (m_icon) m_icon->setIcon(m_icons[state]);
    });
}

// Cuts the text to 63 UTF-16 units before ShownTip adds the program's name, so the whole tooltip
// can be longer. Null becomes an empty tip, which shows the name alone.
void cTrayIcon::SetTip(const char16_t* text) {
    ui::RunOnWindowThread([&] {
        if (!m_owner) return;
        QString tip = ToQ(text).left(int(kTrayTipMax));
        m_tip = tip;
        if (m_icon) m_icon->setToolTip(QString::fromStdU16String(ShownTip()));
    });
}

std::u16string cTrayIcon::Tip() const {
    return std::u16string(reinterpret_cast<const char16_t*>(m_tip.utf16()), size_t(m_tip.size()));
}

std::u16string cTrayIcon::ShownTip() const {
    if (m_tip.isEmpty()) return u"Corvane";
    core::cTextBuffer text(128);
    text.FormatString(IDS_TRAY_TIP_FMT, Tip());
    return std::u16string(text.View());
}

// Returns null when there is no menu or no such command. Separators are skipped because their
// unset data reads as 0. It touches Qt actions, so callers run it on the window thread.
QAction* cTrayIcon::Item(unsigned command) const {
    if (!m_menu) return nullptr;
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == command) return action;
    return nullptr;
}

void cTrayIcon::EnableItem(unsigned command, bool enable) {
    ui::RunOnWindowThread([&] {
        if (QAction* action = Item(command)) action->setEnabled(enable);
    });
}

// A missing item reads as disabled.
bool cTrayIcon::IsItemEnabled(unsigned command) const {
    bool enabled = false;
    ui::RunOnWindowThread([&] {
        QAction* action = Item(command);
        enabled = action && action->isEnabled();
    });
    return enabled;
}

// Takes the same route as a click: trigger emits the signal that Create connected, which sends
// WM_COMMAND to the owner.
void cTrayIcon::TriggerItem(unsigned command) {
    ui::RunOnWindowThread([&] {
        if (QAction* action = Item(command); action && action->isEnabled()) action->trigger();
    });
}

void cTrayIcon::ShowMenu() {
    ui::RunOnWindowThread([&] {
        if (!m_menu) return;
        // Read before popup, whose aboutToShow signal makes the owner rearrange windows first.
        QPoint where = QCursor::pos();
        // aboutToShow brings the main window forward first.
        m_menu->popup(where);
    });
}

void cTrayIcon::Remove() {
    ui::RunOnWindowThread([&] {
        // Quit is chosen from this very menu: the menu is still inside its own click when the
        // core window goes, so the icon and the menu are deleted once control is back in the
        // event loop, never here.
        if (m_icon) {
            m_icon->hide();
            m_icon->setContextMenu(nullptr);
            // release() comes first so that the unique_ptr does not delete the object at once;
            // deleteLater leaves that to the event loop.
            m_icon.release()->deleteLater();
        }
        if (m_menu) {
            m_menu->hide();
            m_menu.release()->deleteLater();
        }
        // Drops the loaded pictures while the application object still exists and makes a later
        // Create load them afresh.
        for (int i = 0; i < kTrayStateCount; ++i) {
            m_icons[i] = QIcon();
            m_loaded[i] = false;
        }
        // From here on SetIcon and SetTip are ignored and IsCreated is false.
        m_owner = 0;
        m_state = -1;
        m_tip.clear();
    });
}

}  // namespace app

// The application core: start-up, the hidden core window and its commands, the tray icon, the
// device watching, and the one place through which every part (the sync thread included)
// shows status, progress and messages in the windows.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "core/Singleton.h"
#include "platform/DeviceMonitor.h"
#include "sync/StatusSink.h"
#include "sync/StickKind.h"
#include "ui/CoreLink.h"
#include "ui/Messages.h"

class QObject;
class QSocketNotifier;

namespace app {

// Timer of the core window that drives the tray animation while a sync runs.
inline constexpr unsigned kAnimationTimer = 6;
inline constexpr int kAnimationMilliseconds = 100;

class cCorvCore : public syncing::iStatusSink, public ui::iCoreLink {
public:
    cCorvCore();
    ~cCorvCore() override;
    // Made by main after the engine's objects and the application object, ended before both.
    static cCorvCore* Instance() { return core::iSingleton<cCorvCore>::Instance(); }

    // Start-up up to the event loop; false when another instance runs (it has been asked to
    // open its window) or the core window could not be made. args are the command line
    // without the program.
    bool Init(const std::vector<std::string>& args);
    // The event loop, until the core window is destroyed; yields 0.
    int Run();
    // After the loop: stops a running sync (the window thread keeps answering it meanwhile),
    // the device monitor, the tray and the single-instance socket. Init may run again after.
    void Shutdown();

    ui::Window ShowMainWindow(bool create);
    ui::Window MainWindow() const { return m_mainWindow; }
    ui::Window StatusWindow() const { return m_statusWindow; }
    cTrayIcon& Tray() { return m_tray; }

    // ui::iCoreLink
    ui::Window CoreWindow() override { return m_coreWindow; }
    void SetMainWindow(ui::Window window) override;
    void SetStatusWindow(ui::Window window) override;
    void SetStatusIds(unsigned textId, unsigned subTextId) override;
    void SetStatus(const char16_t* text, const char16_t* subText) override;
    void ShowFreeSpace() override;
    void SetLastSync(int64_t time) override;
    void EnablePageButtons(bool enable) override;
    void EnableBookmarksButton(bool enable) override;
    std::u16string StatusLine() override;

    // iStatusSink (also called on the sync thread)
    void SyncStarted() override;
    void SyncFinished() override;
    // The files the last run could not sync, in a message box.
    void ShowSyncFailures();
    void SetProgressMarquee(bool on) override;
    void SetProgressRange(int maximum) override;
    void SetProgressPos(int position) override;
    void ResetProgress() override;
    bool ShowMessage(unsigned titleId, unsigned textId, bool okOnly) override;
    bool ShowMessageText(unsigned titleId, const char16_t* text, bool okOnly) override;
    bool ShowMessageWithFiles(unsigned titleId, const char16_t* text,
                              const std::vector<syncing::cListedFile>& files, bool okOnly) override;
    void PlaySyncSound() override;

    void ShowBusy();
    void HideBusy();

    // Ejects the connected stick on a worker thread (it may wait a minute for the system's
    // password prompt); the outcome is shown when it reports. Nothing happens while a sync runs
    // (the user is told) or while another eject is under way.
    void EjectStickNow(bool afterSync = false);
    bool IsEjecting() const { return m_ejecting; }
    // What the last eject reported, as shown (for tests and the screenshots).
    std::u16string LastEjectText() const { return m_lastEjectText; }
    bool IsMounting() const { return m_mounting; }
    // Whether the tray's and the window's eject is offered now: a stick is connected, can be
    // ejected, and neither a sync nor an eject is running.
    bool CanEjectNow(bool syncEnded = false);

    // How often the device monitor looks at the ExtraStick folders (tests make it quick).
    void SetDevicePollInterval(int milliseconds) { m_pollMilliseconds = milliseconds; }
    // The program folder (where Lang/, Tools/ and the sound are); set by Init.
    const std::u16string& ProgramFolder() const { return m_programFolder; }

    static ui::LResult WindowProc(ui::Window window, unsigned message, ui::WParam w, ui::LParam l);

private:
    ui::LResult OnMessage(ui::Window window, unsigned message, ui::WParam w, ui::LParam l);
    void OnCreate();
    void OnCommand(unsigned code, unsigned id);
    void Quit();
    void EndOnSignal();
    void DeviceChange(ui::WParam event);
    void MountHandling();
    void StartMounting();
    // syncEnded: called as a sync ends, before the run has marked itself as done.
    void UpdateEjectItems(bool syncEnded = false);
    void EjectDone();
    void ShowRefusedSticks();
    void UpdateWatchedFolders();
    void DailyUpdateCheck();

    std::atomic<ui::Window> m_coreWindow{0};
    std::atomic<ui::Window> m_mainWindow{0};
    std::atomic<ui::Window> m_statusWindow{0};
    cTrayIcon m_tray;
    std::atomic<uint32_t> m_frame{0};

    std::vector<std::string> m_args;
    std::u16string m_programFolder;
    cSingleInstance m_instance;
    platform::cDeviceMonitor m_monitor;
    int m_pollMilliseconds = 500;
    std::unique_ptr<QObject> m_accelerators;
    std::unique_ptr<QSocketNotifier> m_signals;
    bool m_quitting = false;
    mutable std::mutex m_statusLock;  // the sync thread sets the line while a window reads it
    std::u16string m_statusLine;
    bool m_running = false;  // inside Run's event loop

    // The eject and the mounting of present PSPs run on threads of their own, one of each at a
    // time; Shutdown joins them (each is bounded by the volume calls' time-outs).
    std::thread m_ejectThread;
    std::atomic<bool> m_ejecting{false};
    bool m_ejectAsked = false;  // by the user (not after a sync)
    std::mutex m_ejectLock;     // guards the reports while a worker writes them
    std::u16string m_ejectRoot;
    syncing::cEjectReport m_ejectReport;
    std::thread m_mountThread;
    std::atomic<bool> m_mounting{false};
    // The drives already named as not being PSPs this session: each is told about once.
    std::vector<std::u16string> m_refusedShown;
    std::u16string m_lastEjectText;
    std::u16string m_ejectedText;  // since the last eject, until a stick connects
    std::u16string m_mountFailed;  // the device the last mounting could not mount
};

}  // namespace app

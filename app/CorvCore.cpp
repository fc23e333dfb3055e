#include "app/CorvCore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "app/Help.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/Modules.h"
#include "media/MovieConvert.h"
#include "platform/CurrentFolder.h"
#include "platform/ProgramFiles.h"
#include "platform/Signals.h"
#include "platform/Sound.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/Templates.h"
#include "sync/SyncManager.h"
#include "ui/AboutCorvane.h"
#include "ui/Controls.h"
#include "ui/CorvaneDialog.h"
#include "ui/LanguageTexts.h"
#include "ui/MessageBox.h"
#include "ui/UpdateUi.h"
#include "ui/Window.h"

using namespace core;
using namespace ui;
using namespace syncing;
using namespace media;
using namespace update;

namespace app {

namespace {

// The accelerator table, looked at for every key press of the program's windows, as the
// message loop translates accelerators before dispatching. Modal dialogs have their own loop
// and no accelerators.
class cAcceleratorFilter : public QObject {
public:
    explicit cAcceleratorFilter(Window target) : m_target(target) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            QApplication::activeModalWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        size_t count = 0;
        const resources::cAccelerator* table = resources::Accelerators(&count);
        for (size_t i = 0; i < count; ++i) {
            const resources::cAccelerator& a = table[i];
            bool control = key->modifiers() & Qt::ControlModifier;
            if (QtKey(a.virtualKey) == key->key() && control == a.control) {
                Send(m_target, WM_COMMAND, MakeWParam(a.command, ACCELERATOR_COMMAND));
                return true;
            }
        }
        return false;
    }

private:
    static int QtKey(unsigned virtualKey) {
        if (virtualKey >= 0x41 && virtualKey <= 0x5A) return Qt::Key_A + int(virtualKey - 0x41);
        if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + int(virtualKey - 0x70);
        return 0;
    }
    Window m_target;
};

std::u16string ProgramPath() {
    return platform::FromUtf8(QCoreApplication::applicationFilePath().toUtf8().toStdString());
}

}  // namespace

cCorvCore::cCorvCore() = default;

cCorvCore::~cCorvCore() {
    // Shutdown has normally released everything Qt; what is left must not touch Qt any more.
    m_accelerators.release();
    m_signals.release();
}

ui::LResult cCorvCore::WindowProc(Window window, unsigned message, WParam w, LParam l) {
    return Instance()->OnMessage(window, message, w, l);
}

bool cCorvCore::Init(const std::vector<std::string>& args) {
    // Another instance: it opens its window, and this one ends without touching the settings.
    if (!m_instance.Claim([this] { ShowMainWindow(true); })) {
        if (m_instance.HandOver()) cSingleInstance::TellAlreadyRunning();
        return false;
    }
    m_args = args;
    m_quitting = false;
    // From here a logout's SIGTERM (or Ctrl+C) waits for the event loop, which quits as the
    // tray's Quit does: the pages store their choices and a running sync is cancelled.
    const int signalPipe = platform::WatchTerminationSignals();
    if (signalPipe >= 0) {
        m_signals = std::make_unique<QSocketNotifier>(signalPipe, QSocketNotifier::Read);
        QObject::connect(m_signals.get(), &QSocketNotifier::activated, [this, signalPipe] {
            if (platform::TakeTerminationSignal(signalPipe)) EndOnSignal();
        });
    }

    settings::KeepEarlierDefaults();
    std::u16string path = ProgramPath();
    settings::kExeLocation.Set(path);
    size_t slash = path.rfind(u'/');
    if (slash != std::u16string::npos) {
        m_programFolder = path.substr(0, slash + 1);
        if (!platform::SetCurrentFolder(NativePath(m_programFolder)))
            Log(u"could not enter the program folder", true);
    }
    // An installed program's folder (/usr/bin) is no place for a log, even where it can be written.
    ChooseLogPath(platform::RunsInstalled() ? std::u16string() : m_programFolder);

    SelectLanguage();

    RegisterMediaModules();
    cSyncManager* sync = cSyncManager::Instance();
    sync->SetLauncherSource(
        JoinPath({platform::ProgramFilesFolder(platform::eProgramFiles::kTools), u"corvane-launcher"}));
    sync->SetStatusSink(this);
    SetCoreLink(this);

    // Device events arrive on the monitor's thread and are handled on the window thread, as
    // messages of the core window.
    m_monitor.Start(
        [this](platform::eDeviceEvent event) {
            WParam code = event == platform::eDeviceEvent::kArrival         ? DBT_DEVICEARRIVAL
                          : event == platform::eDeviceEvent::kRemovePending ? DBT_DEVICEREMOVEPENDING
                                                                            : DBT_DEVICEREMOVECOMPLETE;
            Post(m_coreWindow, WM_DEVICECHANGE, code);
        },
        m_pollMilliseconds);
    UpdateWatchedFolders();

    if (!CreateMessageWindow(&cCorvCore::WindowProc)) return false;
    m_accelerators = std::make_unique<cAcceleratorFilter>(m_coreWindow);
    qApp->installEventFilter(m_accelerators.get());
    return true;
}

int cCorvCore::Run() {
    if (!m_coreWindow) return 0;
    m_running = true;
    QApplication::exec();
    m_running = false;
    return 0;
}

void cCorvCore::Shutdown() {
    cSyncManager* sync = cSyncManager::Existing();
    if (sync && sync->IsSyncing()) {
        // The sync thread may be waiting for this thread to show something: keep answering
        // while it winds down.
        sync->SetCancel(true);
        while (sync->IsSyncing()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (sync) sync->WaitForSync();
    m_monitor.Stop();
    // Neither worker waits on this thread: each only posts its end.
    if (m_ejectThread.joinable()) m_ejectThread.join();
    if (m_mountThread.joinable()) m_mountThread.join();
    m_ejecting = false;
    m_mounting = false;
    m_signals.reset();
    platform::StopWatchingTerminationSignals();
    if (m_accelerators) qApp->removeEventFilter(m_accelerators.get());
    m_accelerators.reset();
    m_quitting = true;
    if (m_coreWindow) DestroyWindow(m_coreWindow);
    m_tray.Remove();
    StopUpdateCheck();  // bounded by the check's time-outs
    m_instance.Release();
    if (sync) sync->SetStatusSink(nullptr);
    SetCoreLink(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ui::LResult cCorvCore::OnMessage(Window window, unsigned message, WParam w, LParam l) {
    switch (message) {
        case WM_CREATE:
            m_coreWindow = window;
            OnCreate();
            return 1;
        case WM_DESTROY:
            m_tray.Remove();
            m_coreWindow = 0;
            m_quitting = true;
            // Only the loop that Run started is ended: told with no loop running, Qt would
            // end the next one at once, the first modal question included.
            if (m_running) QCoreApplication::exit(0);
            return 1;
        case WM_COMMAND:
            OnCommand(HighWord(w), LowWord(w));
            return 1;
        case WM_TIMER:
            if (w == kAnimationTimer) m_tray.SetIcon(int(m_frame++ % 12) + kTraySyncing);
            return 1;
        case WM_DEVICECHANGE:
            DeviceChange(w);
            return 1;
        case UM_TRAY_NOTIFY:
            if (l == LParam(WM_RBUTTONUP))
                m_tray.ShowMenu();
            else if (l == LParam(WM_LBUTTONDBLCLK))
                ShowMainWindow(true);
            return 1;
        case UM_OPEN_MAIN:
            ShowMainWindow(true);
            return 1;
        case UM_TRAY_MENU_OPENING:
            ShowMainWindow(false);  // an open main window comes forward, none is made
            return 1;
        case UM_SHOW_SYNC_FAILURES:
            ShowSyncFailures();
            return 1;
        case UM_EJECT_DONE:
            EjectDone();
            return 1;
        case UM_EJECT_AFTER_SYNC:
            UpdateEjectItems(true);
            if (w && CanEjectNow(true)) EjectStickNow(true);
            return 1;
        case UM_MOUNT_FAILED: {
            std::u16string device;
            {
                std::lock_guard guard(m_ejectLock);
                device = m_mountFailed;
            }
            cTextBuffer text(256);
            text.FormatString(IDS_MOUNT_FAILED_FMT, device.c_str());
            if (!cSyncManager::Instance()->IsConnected()) SetStatus(nullptr, text.TextOrEmpty());
            return 1;
        }
        case UM_SHOW_REFUSED_STICKS:
            ShowRefusedSticks();
            return 1;
        default:
            return 0;
    }
}

void cCorvCore::OnCreate() {
    DailyUpdateCheck();
    cSyncManager* sync = cSyncManager::Instance();
    sync->Rescan();
    bool connected = sync->IsConnected();
    m_tray.Create(m_coreWindow, connected ? kTrayConnected : kTrayNotConnected, IDR_TRAY_MENU);
    m_tray.EnableItem(ID_TRAY_SYNC_NOW, connected);
    UpdateEjectItems();
    if (!connected && MountPspOnConnect()) StartMounting();
    if (!connected && !AcceptOtherSticks()) Post(m_coreWindow, UM_SHOW_REFUSED_STICKS);
    bool noWindow = false;
    for (const std::string& arg : m_args) noWindow |= arg.find("nowindow") != std::string::npos;
    // Without a tray there would be nothing to open the window from: it opens anyway.
    if (!noWindow || !cTrayIcon::IsAvailable()) ShowMainWindow(true);
    if (settings::kSyncOnMount.Get()) sync->StartSync();
}

void cCorvCore::DailyUpdateCheck() {
    int32_t today = static_cast<int32_t>(time(nullptr) / 86400);
    if (settings::kLastUpdateCheck.Get() == today) return;
    // On a worker thread: the tray icon and the window do not wait for the network.
    StartUpdateCheck(m_mainWindow ? Window(m_mainWindow) : Window(m_coreWindow),
                     settings::kCheckForUpdates.Get(), false);
}

void cCorvCore::OnCommand(unsigned code, unsigned id) {
    if (code != 0 && code != ACCELERATOR_COMMAND) return;
    switch (id) {
        case ID_TRAY_OPEN:
            ShowMainWindow(true);
            break;
        case ID_TRAY_QUIT:
            Quit();
            break;
        case ID_TRAY_SYNC_NOW:
        case ID_ACCEL_SYNC:
            cSyncManager::Instance()->StartSync();
            break;
        case ID_TRAY_EJECT:
            EjectStickNow();
            break;
        case ID_TRAY_ABOUT:
            cAboutCorvane::CreateModeless(m_coreWindow, IDD_ABOUT, 0);
            break;
        case ID_TRAY_HELP:
        case ID_ACCEL_HELP:
            ShowHelp();
            break;
        default:
            break;
    }
}

void cCorvCore::Quit() {
    cMovieConvert* movies = cMovieConvert::Existing();
    if (movies && movies->IsConverting() && !ShowMessage(IDS_WARNING, IDS_QUIT_WHILE_CONVERTING, false)) {
        // Without a tray the main window is the only way back in.
        if (!m_mainWindow && !cTrayIcon::IsAvailable()) ShowMainWindow(true);
        return;
    }
    m_quitting = true;
    DestroyWindow(m_coreWindow);
}

void cCorvCore::EndOnSignal() {
    core::LogAlways(u"Ending on a termination signal");
    // No question: the session is ending, and a conversion cannot be kept anyway.
    m_quitting = true;
    if (m_coreWindow) DestroyWindow(m_coreWindow);
}

Window cCorvCore::ShowMainWindow(bool create) {
    if (!IsWindowThread()) {
        Window result = 0;
        RunOnWindowThread([&] { result = ShowMainWindow(create); });
        return result;
    }
    if (m_mainWindow && IsWindow(m_mainWindow)) {
        SetForegroundWindow(m_mainWindow);
        return m_mainWindow;
    }
    if (!create || !m_coreWindow) return 0;
    Window window = cCorvaneDialog::CreateModeless(m_coreWindow, IDD_MAIN, 0);
    if (window) m_mainWindow = window;
    UpdateEjectItems();
    return window;
}

void cCorvCore::SetMainWindow(Window window) {
    m_mainWindow = window;
    // Without a tray, closing the main window ends the program.
    if (!window && !m_quitting && m_coreWindow && !cTrayIcon::IsAvailable())
        Post(m_coreWindow, WM_COMMAND, MakeWParam(ID_TRAY_QUIT, 0));
}

void cCorvCore::SetStatusWindow(Window window) {
    m_statusWindow = window;
}

void cCorvCore::SetStatusIds(unsigned textId, unsigned subTextId) {
    if (textId) {
        cTextBuffer text(256);
        if (text.LoadString(textId)) SetStatus(text.Text(), nullptr);
    }
    if (subTextId) {
        cTextBuffer subText(256);
        if (subText.LoadString(subTextId)) SetStatus(nullptr, subText.Text());
    }
}

void cCorvCore::SetStatus(const char16_t* text, const char16_t* subText) {
    if (text) {
        {
            std::lock_guard guard(m_statusLock);
            m_statusLine = text;
        }
        m_tray.SetTip(text);
        if (m_mainWindow) Send(m_mainWindow, UM_STATUS_TEXT, reinterpret_cast<WParam>(text));
    }
    if (subText) {
        Window status = m_statusWindow;
        if (status) RunOnWindowThread([&] { cStatic(status, IDC_STATUS_TEXT).SetText(subText); });
    }
}

std::u16string cCorvCore::StatusLine() {
    std::lock_guard guard(m_statusLock);
    return m_statusLine;
}

void cCorvCore::ShowFreeSpace() {
    if (!m_mainWindow) return;
    cSyncManager* sync = cSyncManager::Instance();
    cTextBuffer text(256);
    // The PSP cannot read exFAT: that is what the user must know, not the stick's free space.
    if (sync->StickIsExFat()) {
        text.LoadString(IDS_STICK_IS_EXFAT);
        SetStatus(text.TextOrEmpty(), nullptr);
        return;
    }
    char16_t size[64];
    FormatSize(static_cast<int64_t>(sync->FreeSpace()), size, 64);
    // A PSP is named as such; a folder or another drive keeps the plain line.
    if (StickKindAt(sync->GetDrive()) == eStickKind::kPsp) {
        cTextBuffer kind(64);
        kind.LoadString(IDS_STICK_KIND_PSP);
        text.FormatString(IDS_STICK_SPACE_FMT, kind.TextOrEmpty(), static_cast<const char16_t*>(size));
    } else {
        text.FormatString(IDS_SPACE_AVAILABLE_FMT, static_cast<const char16_t*>(size));
    }
    SetStatus(text.TextOrEmpty(), nullptr);
}

void cCorvCore::SetLastSync(int64_t time) {
    if (!m_statusWindow) return;
    int64_t shown = time ? time : settings::kLastSync.Get();
    cTextBuffer text(64);
    if (shown)
        text.FormatTime(IDS_LAST_SYNC_TIME_FMT, shown);
    else
        text.LoadString(IDS_LAST_SYNC_NEVER);
    SetStatus(nullptr, text.TextOrEmpty());
}

void cCorvCore::SyncStarted() {
    m_tray.SetIcon(kTraySyncing);
    SetTimer(m_coreWindow, kAnimationTimer, kAnimationMilliseconds);
    if (m_mainWindow) Send(m_mainWindow, UM_SYNC_STATE, 0, 1);
    m_tray.EnableItem(ID_TRAY_SYNC_NOW, false);
    m_tray.EnableItem(ID_TRAY_QUIT, false);
    m_tray.EnableItem(ID_TRAY_EJECT, false);
    if (m_mainWindow) Send(m_mainWindow, UM_ENABLE_EJECT, 0, 0);
}

void cCorvCore::SyncFinished() {
    KillTimer(m_coreWindow, kAnimationTimer);
    if (m_mainWindow) Send(m_mainWindow, UM_SYNC_STATE, 0, 0);
    const bool withErrors = cSyncManager::Instance()->LastResult() == eSyncResult::kFinishedWithErrors;
    m_tray.SetIcon(withErrors ? kTraySyncErrors : kTrayConnected);
    m_tray.EnableItem(ID_TRAY_SYNC_NOW, true);
    m_tray.EnableItem(ID_TRAY_QUIT, true);
    // Posted, so the sync thread ends now rather than when the user closes the list.
    if (withErrors) Post(m_coreWindow, UM_SHOW_SYNC_FAILURES);
    // Only a run that synced everything takes the PSP off; the eject items come back either way.
    const bool eject = cSyncManager::Instance()->LastResult() == eSyncResult::kSuccessful && EjectAfterSync();
    Post(m_coreWindow, UM_EJECT_AFTER_SYNC, eject ? 1 : 0);
}

void cCorvCore::ShowSyncFailures() {
    // The first few, with their reasons; log.txt has every one, with its whole path.
    constexpr size_t kShown = 10;
    std::vector<cSyncFailure> failures = cSyncManager::Instance()->Failures();
    if (failures.empty()) return;
    cTextBuffer heading(256);
    std::u16string text(heading.LoadString(IDS_SYNC_ERRORS_TEXT));
    text += u"\n";
    for (size_t i = 0; i < failures.size() && i < kShown; ++i) {
        // The name only, so that a line fits the box; the log and the terminal give the path.
        std::u16string_view path(failures[i].path);
        text += u"\n";
        text += platform::WithoutRawBytes(path.substr(path.rfind(u'/') + 1));
        text += u": ";
        text += failures[i].reason;
    }
    if (failures.size() > kShown) {
        cTextBuffer more(256);
        more.FormatString(IDS_SYNC_ERRORS_MORE_FMT, static_cast<int>(failures.size() - kShown));
        text += u"\n\n";
        text += more.TextOrEmpty();
    }
    ShowMessageText(IDS_SYNC_ERRORS_TITLE, text.c_str(), true);
}

void cCorvCore::ShowBusy() {
    if (m_mainWindow) Send(m_mainWindow, UM_BUSY_ON);
}

void cCorvCore::HideBusy() {
    if (m_mainWindow) Send(m_mainWindow, UM_BUSY_OFF);
}

void cCorvCore::SetProgressMarquee(bool on) {
    Window status = m_statusWindow;
    if (status) RunOnWindowThread([&] { cProgress(status, IDC_SYNC_PROGRESS).SetMarquee(on); });
}

void cCorvCore::SetProgressRange(int maximum) {
    Window status = m_statusWindow;
    if (status) RunOnWindowThread([&] { cProgress(status, IDC_SYNC_PROGRESS).SetRange(0, maximum); });
}

void cCorvCore::SetProgressPos(int position) {
    Window status = m_statusWindow;
    if (status) RunOnWindowThread([&] { cProgress(status, IDC_SYNC_PROGRESS).SetPos(position); });
}

void cCorvCore::ResetProgress() {
    Window status = m_statusWindow;
    if (!status) return;
    RunOnWindowThread([&] {
        cProgress progress(status, IDC_SYNC_PROGRESS);
        progress.SetMarquee(false);
        progress.SetRange(0, 10);
        progress.SetPos(0);
    });
}

void cCorvCore::EnablePageButtons(bool enable) {
    if (!m_mainWindow) return;
    for (int id : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
        Send(m_mainWindow, UM_ENABLE_BUTTON, WParam(id), enable ? 1 : 0);
}

void cCorvCore::EnableBookmarksButton(bool enable) {
    if (m_mainWindow) Send(m_mainWindow, UM_ENABLE_BUTTON, WParam(IDC_PAGE_BOOKMARKS), enable ? 1 : 0);
}

bool cCorvCore::ShowMessage(unsigned titleId, unsigned textId, bool okOnly) {
    cMessageBoxRequest request;
    request.SetTitle(titleId);
    request.SetText(textId);
    if (!okOnly) request.SetYesNo();
    return request.Show(m_mainWindow ? Window(m_mainWindow) : Window(m_coreWindow)) == 1;
}

bool cCorvCore::ShowMessageText(unsigned titleId, const char16_t* text, bool okOnly) {
    cMessageBoxRequest request;
    request.SetTitle(titleId);
    request.SetText(text);
    if (!okOnly) request.SetYesNo();
    return request.Show(m_mainWindow ? Window(m_mainWindow) : Window(m_coreWindow)) == 1;
}

bool cCorvCore::ShowMessageWithFiles(unsigned titleId, const char16_t* text,
                                     const std::vector<syncing::cListedFile>& files, bool okOnly) {
    cMessageBoxRequest request;
    request.SetTitle(titleId);
    request.SetText(text);
    if (!okOnly) request.SetYesNo();
    request.SetFiles(files, IDS_FIRST_SYNC_FILES_TITLE);
    return request.Show(m_mainWindow ? Window(m_mainWindow) : Window(m_coreWindow)) == 1;
}

void cCorvCore::PlaySyncSound() {
    platform::PlaySoundFile(
        NativePath(JoinPath({platform::ProgramFilesFolder(platform::eProgramFiles::kSounds), u"sync.wav"})));
}

// --- device watching ----------------------------------------------------------------------

void cCorvCore::UpdateWatchedFolders() {
    std::vector<std::string> folders;
    for (const std::u16string& folder : ExtraStickFolders()) folders.push_back(NativePath(folder));
    m_monitor.SetWatchedFolders(folders);
}

void cCorvCore::DeviceChange(WParam event) {
    if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) {
        MountHandling();
    } else if (event == DBT_DEVICEREMOVEPENDING) {
        cSyncManager::Instance()->SetCancel(true);
        // The stick is about to go: the main line says the sync is being stopped.
        if (cSyncManager::Instance()->IsSyncing()) SetStatusIds(IDS_CANCELLING_SYNC, 0);
    }
}

void cCorvCore::MountHandling() {
    cConfig* config = cConfig::Instance();
    cSyncManager* sync = cSyncManager::Instance();
    // With profiles the stick that comes or goes takes its settings with it: an open page
    // stores its choices into the profile they came from before the store looks again.
    const bool profiles = config->IsUsingProfiles();
    if (profiles && m_mainWindow) Send(m_mainWindow, UM_PROFILE_CHANGING);
    config->Reload();
    UpdateWatchedFolders();
    sync->Rescan();
    if (sync->IsConnected()) {
        m_ejectedText.clear();
        m_tray.EnableItem(ID_TRAY_SYNC_NOW, true);
        if (settings::kOpenOnMount.Get()) ShowMainWindow(true);
        ShowFreeSpace();
        SetLastSync(0);
        m_tray.SetIcon(kTrayConnected);
        if (config->IsUsingProfiles()) EnablePageButtons(true);
        if (settings::kSyncOnMount.Get()) sync->StartSync();
        if (m_mainWindow) cButton(m_mainWindow, IDC_SYNC_NOW).Enable(true);
    } else {
        m_tray.EnableItem(ID_TRAY_SYNC_NOW, false);
        SetStatusIds(IDS_NO_PSP_CONNECTED, IDS_CONNECT_PSP_TO_SYNC);
        // The unmount that an eject brings about keeps the line saying the PSP may go.
        if (!m_ejectedText.empty()) SetStatus(nullptr, m_ejectedText.c_str());
        m_tray.SetIcon(kTrayNotConnected);
        if (config->IsUsingProfiles()) EnablePageButtons(false);
        if (m_mainWindow) cButton(m_mainWindow, IDC_SYNC_NOW).Enable(false);
        // Without an automounter a plugged-in PSP is a volume nobody mounted: mounting it
        // changes the mount table, which brings this handling round again.
        if (MountPspOnConnect()) StartMounting();
        if (!AcceptOtherSticks()) Post(m_coreWindow, UM_SHOW_REFUSED_STICKS);
    }
    UpdateEjectItems();
    if (profiles && m_mainWindow) Send(m_mainWindow, UM_PROFILE_CHANGED);
}

void cCorvCore::StartMounting() {
    if (m_mounting.exchange(true)) return;
    if (m_mountThread.joinable()) m_mountThread.join();  // the last one has ended
    m_mountThread = std::thread([this] {
        cMountReport report = MountPresentPsps();
        // A mount that worked is seen as an arrival; one that failed is said on the strip.
        if (!report.failed.empty()) {
            std::lock_guard guard(m_ejectLock);
            m_mountFailed = report.failed.front();
        }
        m_mounting = false;
        if (!report.failed.empty()) Post(m_coreWindow, UM_MOUNT_FAILED);
    });
}

void cCorvCore::ShowRefusedSticks() {
    for (const std::u16string& root : RefusedSticks()) {
        if (std::find(m_refusedShown.begin(), m_refusedShown.end(), root) != m_refusedShown.end()) continue;
        m_refusedShown.push_back(root);
        cTextBuffer text(512);
        text.FormatString(IDS_STICK_NOT_PSP_FMT, platform::WithoutRawBytes(root).c_str());
        ShowMessageText(IDS_WARNING, text.TextOrEmpty(), true);
    }
}

// --- eject ------------------------------------------------------------------------------------

bool cCorvCore::CanEjectNow(bool syncEnded) {
    cSyncManager* sync = cSyncManager::Instance();
    if (m_ejecting || !sync->IsConnected() || (!syncEnded && sync->IsSyncing())) return false;
    return CanEjectStick(sync->GetDrive());
}

void cCorvCore::UpdateEjectItems(bool syncEnded) {
    const bool can = CanEjectNow(syncEnded);
    m_tray.EnableItem(ID_TRAY_EJECT, can);
    if (m_mainWindow) Send(m_mainWindow, UM_ENABLE_EJECT, 0, can ? 1 : 0);
}

void cCorvCore::EjectStickNow(bool afterSync) {
    cSyncManager* sync = cSyncManager::Instance();
    if (m_ejecting || !sync->IsConnected()) return;
    // A sync that runs is never cut short; the one that has just ended may not yet have
    // marked itself done, and the worker waits for that.
    if (sync->IsSyncing() && !afterSync) {
        ShowMessage(IDS_EJECT_PSP, IDS_EJECT_WHILE_SYNCING, true);
        return;
    }
    m_ejecting = true;
    m_ejectAsked = !afterSync;
    UpdateEjectItems();
    if (m_ejectThread.joinable()) m_ejectThread.join();
    const std::u16string root = sync->GetDrive();
    m_ejectThread = std::thread([this, root, sync] {
        for (int i = 0; i < 500 && sync->IsSyncing(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cEjectReport report = EjectStick(root);
        {
            std::lock_guard guard(m_ejectLock);
            m_ejectRoot = root;
            m_ejectReport = std::move(report);
        }
        Post(m_coreWindow, UM_EJECT_DONE);
    });
}

void cCorvCore::EjectDone() {
    if (m_ejectThread.joinable()) m_ejectThread.join();
    std::u16string root;
    cEjectReport report;
    {
        std::lock_guard guard(m_ejectLock);
        root = m_ejectRoot;
        report = m_ejectReport;
    }
    m_ejecting = false;
    cTextBuffer text(512);
    text.FormatString(report.textId, platform::WithoutRawBytes(root).c_str());
    std::u16string shown = text.TextOrEmpty();
    if (report.ok) {
        // The stick is gone for the window at once; the change of the mount table that
        // follows brings the usual rescan.
        m_tray.EnableItem(ID_TRAY_SYNC_NOW, false);
        m_tray.SetIcon(kTrayNotConnected);
        SetStatusIds(IDS_NO_PSP_CONNECTED, 0);
        SetStatus(nullptr, shown.c_str());
        if (m_mainWindow) cButton(m_mainWindow, IDC_SYNC_NOW).Enable(false);
        m_tray.EnableItem(ID_TRAY_EJECT, false);
        if (m_mainWindow) Send(m_mainWindow, UM_ENABLE_EJECT, 0, 0);
        m_lastEjectText = m_ejectedText = shown;
        // Asked for, the answer is a box, read whole and seen without the window; after a sync
        // the status lines say it.
        if (m_ejectAsked) ShowMessageText(IDS_EJECT_PSP, shown.c_str(), true);
        return;
    }
    if (!report.detail.empty()) shown += u"\n\n" + report.detail;
    m_lastEjectText = shown;
    UpdateEjectItems();
    ShowMessageText(IDS_EJECT_PSP, shown.c_str(), true);
}

}  // namespace app

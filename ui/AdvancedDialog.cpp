#include "ui/AdvancedDialog.h"

#include <algorithm>
#include <atomic>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/String.h"
#include "platform/Autostart.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/AdvancedIds.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "ui/AboutCorvane.h"
#include "ui/CoreLink.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBox.h"
#include "ui/UpdateUi.h"
#include "update/UpdateCheck.h"

using namespace syncing;
using namespace update;

namespace ui {
namespace {

namespace settings = core::settings;

std::u16string BrowseForDocsFolder(Window owner, const std::u16string& start) {
    return BrowseForFolder(owner, nullptr, start);
}

std::atomic<cAdvancedDialog::FolderChooser> g_chooser{&BrowseForDocsFolder};

// The check boxes that store their state under a key the moment they are clicked.
struct cSwitch {
    int id;
    const core::iSetting<bool>* setting;
};
const cSwitch kSwitches[] = {
    {IDC_ADV_SYNC_ON_MOUNT, &settings::kSyncOnMount},
    {IDC_ADV_FORMAT_WARNING, &settings::kFormatWarning},
    {IDC_ADV_DEBUG_MODE, &settings::kDebugMode},
    {IDC_ADV_SYNC_SOUND, &settings::kPlaySyncSound},
    {IDC_ADV_CHECK_UPDATES, &settings::kCheckForUpdates},
    {IDC_ADV_SYNC_DROPBOXES, &settings::kSyncDropboxes},
    {IDC_ADV_OPEN_ON_MOUNT, &settings::kOpenOnMount},
    {IDC_ADV_MOUNT_PSP, &settings::kMountPsp},
    {IDC_ADV_EJECT_AFTER_SYNC, &settings::kEjectAfterSync},
};

// In the order of the FirmwareVersion values.
const unsigned kFirmwareNames[] = {IDS_FIRMWARE_1XX, IDS_FIRMWARE_2XX, IDS_FIRMWARE_3XX, 0};

// The template's widths were laid out for a narrower font: a check box whose text does not fit
// takes the room it needs, up to the page's edge.
void FitCheckBox(Window page, int id) {
    const cButton box(page, id);
    if (!box.Exists()) return;
    const cRect place = box.Rect();
    const int want = box.NeededWidth();
    if (want > place.right - place.left)
        box.Resize(std::min(want, GetClientRect(page).right - place.left - 4), place.bottom - place.top);
}

}  // namespace

void cAdvancedDialog::SetFolderChooser(FolderChooser chooser) {
    g_chooser = chooser ? chooser : &BrowseForDocsFolder;
}

bool cAdvancedDialog::OnInitDialog(LParam) {
    core::cConfig* config = core::cConfig::Instance();
    const bool syncing = cSyncManager::Instance()->IsSyncing();
    Edit(IDC_ADV_DOCS_FOLDER).SetText(config->DocsFolderCopy());

    CheckIfConfigSet(settings::kSyncDropboxes, IDC_ADV_SYNC_DROPBOXES);
    CheckIfConfigSet(settings::kUseProfiles, IDC_ADV_USE_PROFILES);
    if (syncing) {
        Button(IDC_ADV_SYNC_DROPBOXES).Enable(false);
        Button(IDC_ADV_USE_PROFILES).Enable(false);
    }
    // The entry itself says whether Corvane starts on login, whatever an older run stored.
    Button(IDC_ADV_START_ON_LOGIN).Check(platform::AutostartEntryExists());
    CheckIfConfigSet(settings::kOpenOnMount, IDC_ADV_OPEN_ON_MOUNT);
    if (config->IsUsingProfiles())
        Button(IDC_ADV_SYNC_ON_MOUNT).Enable(false);
    else
        CheckIfConfigSet(settings::kSyncOnMount, IDC_ADV_SYNC_ON_MOUNT);
    CheckIfConfigSet(settings::kPlaySyncSound, IDC_ADV_SYNC_SOUND);
    CheckIfConfigSet(settings::kCheckForUpdates, IDC_ADV_CHECK_UPDATES);
    CheckIfConfigSet(settings::kFormatWarning, IDC_ADV_FORMAT_WARNING);
    CheckIfConfigSet(settings::kDebugMode, IDC_ADV_DEBUG_MODE);
    CheckIfConfigSet(settings::kMountPsp, IDC_ADV_MOUNT_PSP);
    CheckIfConfigSet(settings::kEjectAfterSync, IDC_ADV_EJECT_AFTER_SYNC);
    CheckIfConfigSet(settings::kAcceptOtherSticks, IDC_ADV_ACCEPT_OTHER);

    FillComboFromStrings(IDC_ADV_FIRMWARE, kFirmwareNames);
    // A value the list does not have is taken for 3.xx and later, as the sync takes it.
    const int32_t firmware = settings::kFirmwareVersion.Get();
    Combo(IDC_ADV_FIRMWARE)
        .SetSelection(settings::IsFirmware3xxOrLater(firmware) ? settings::kFirmware3xx : firmware);

    const std::u16string log = platform::FromUtf8(core::LogPath());
    if (!core::PathExists(log.c_str())) Button(IDC_ADV_VIEW_LOG).Enable(false);

    for (int id : {IDC_ADV_USE_PROFILES, IDC_ADV_START_ON_LOGIN, IDC_ADV_OPEN_ON_MOUNT, IDC_ADV_SYNC_ON_MOUNT,
                   IDC_ADV_SYNC_SOUND, IDC_ADV_CHECK_UPDATES, IDC_ADV_FORMAT_WARNING, IDC_ADV_DEBUG_MODE,
                   IDC_ADV_MOUNT_PSP, IDC_ADV_EJECT_AFTER_SYNC, IDC_ADV_ACCEPT_OTHER})
        FitCheckBox(m_window, id);
    ShowWindow(m_window);
    return true;
}

LResult cAdvancedDialog::OnCtlColorStatic(cStaticLook* look, int controlId) {
    if (controlId != IDC_ADV_DROPBOX_NOTE && controlId != IDC_ADV_PROFILES_NOTE) return 0;
    // The two explanations: small text in the palette's secondary colour, which reads on a
    // light and on a dark theme, on the page's own background.
    // A 12-pixel character cell: the font's em is a little smaller than the cell.
    look->fontHeight = 10;
    look->antialiased = true;
    look->muted = true;
    look->transparent = true;
    return 1;
}

bool cAdvancedDialog::OnCommand(int code, int id, Window) {
    for (const cSwitch& s : kSwitches)
        if (s.id == id) {
            s.setting->Set(Button(id).IsChecked());
            return true;
        }
    switch (id) {
        case IDC_ADV_USE_PROFILES:
            UseProfilesChanged();
            return true;
        case IDC_ADV_ACCEPT_OTHER:
            // Which drives count has changed: the core looks at them again.
            settings::kAcceptOtherSticks.Set(Button(id).IsChecked());
            Post(CoreLink().CoreWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
            return true;
        case IDC_ADV_START_ON_LOGIN:
            StartOnLoginChanged();
            return true;
        case IDC_ADV_CHOOSE_DOCS:
            ChooseDocsFolder();
            return true;
        case IDC_ADV_REVEAL_DROPBOXES:
            RevealDropboxes(nullptr);
            return true;
        case IDC_ADV_VIEW_LOG:
            OpenPath(platform::FromUtf8(core::LogPath()));
            return true;
        case IDC_ADV_UPDATE_NOW: {
            // The check runs aside; the button waits for it, and the page stays usable.
            const Window page = m_window;
            auto ended = [page] { cButton(page, IDC_ADV_UPDATE_NOW).Enable(true); };
            if (StartUpdateCheck(page, true, true, ended)) Button(IDC_ADV_UPDATE_NOW).Enable(false);
            return true;
        }
        case IDC_ADV_ABOUT: {
            // Owned by the main window, not the page, so that switching pages leaves it open.
            Window owner = ParentOf(m_window);
            cAboutCorvane::CreateModeless(owner ? owner : m_window, IDD_ABOUT, 0);
            return true;
        }
        case IDC_ADV_FIRMWARE: {
            if (code != CBN_SELCHANGE) return false;
            const int selection = Combo(IDC_ADV_FIRMWARE).GetSelection();
            if (selection < 0) return true;
            // Only the 1.xx firmware has no browser.
            CoreLink().EnableBookmarksButton(selection != settings::kFirmware1xx);
            settings::kFirmwareVersion.Set(selection);
            return true;
        }
        default:
            return false;
    }
}

void cAdvancedDialog::UseProfilesChanged() {
    core::cConfig* config = core::cConfig::Instance();
    const bool on = Button(IDC_ADV_USE_PROFILES).IsChecked();
    settings::kUseProfiles.Set(on);
    // The per-stick settings now live in another file: the store finds them again.
    config->Reload();
    Button(IDC_ADV_SYNC_ON_MOUNT).Enable(!on);
    if (on) {
        settings::kSyncOnMount.Set(false);
        Button(IDC_ADV_SYNC_ON_MOUNT).Check(false);
        // Without a stick there is no profile to edit.
        if (!cSyncManager::Instance()->IsConnected()) CoreLink().EnablePageButtons(false);
    } else {
        CoreLink().EnablePageButtons(true);
    }
}

void cAdvancedDialog::StartOnLoginChanged() {
    const bool on = Button(IDC_ADV_START_ON_LOGIN).IsChecked();
    std::u16string program = settings::kExeLocation.Get();
    if (program.empty()) program = platform::ProgramPath();
    // The setting follows the entry: when the entry cannot be written or removed, nothing is
    // stored, and the box goes back to what the entry says.
    if (on ? platform::WriteAutostartEntry(program) : platform::RemoveAutostartEntry())
        settings::kStartOnLogin.Set(on);
    else
        core::Log(u"Unable to change the autostart entry", true);
    Button(IDC_ADV_START_ON_LOGIN).Check(platform::AutostartEntryExists());
}

void cAdvancedDialog::ChooseDocsFolder() {
    core::cConfig* config = core::cConfig::Instance();
    std::u16string folder = g_chooser.load()(m_window, config->DocsFolderCopy());
    // Cancelling gives nothing; a path that is not a folder is not taken either.
    if (!core::IsFolder(folder)) return;
    settings::kCorvDocs.Set(folder);
    Edit(IDC_ADV_DOCS_FOLDER).SetText(folder);
}

bool cAdvancedDialog::OnSyncState(bool syncing) {
    Button(IDC_ADV_SYNC_DROPBOXES).Enable(!syncing);
    Button(IDC_ADV_USE_PROFILES).Enable(!syncing);
    return false;
}

}  // namespace ui

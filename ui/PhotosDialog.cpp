/*
 * Lists the photo folders with a check box each and keeps the stored list in step with them. While
 * the page is open the rows hold the truth: adding and removing touch only the list view, and
 * m_folders is rebuilt from the rows by StoreState when a sync starts or the page is destroyed.
 * Opening runs the other way, from the stored folders, or a default set when there are none, into
 * rows. The two switches skip this path and are written to the settings as soon as they are
 * clicked.
 */
#include "ui/PhotosDialog.h"

#include "core/FileSystem.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/Photos.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "ui/FileDialogs.h"

using namespace syncing;
using namespace media;

namespace ui {
namespace {

// kColumnCount is the column that shows the number of photos, not the number of columns, which is
// four.
enum eColumn { kColumnCheck = 0, kColumnName = 1, kColumnPath = 2, kColumnCount = 3 };

// The last part of a folder's path, as a file manager titles it ("" for the root).
std::u16string FolderTitle(std::u16string path) {
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    // After the loop only the root can still end in a slash. "/home/Pictures/" gives "Pictures",
    // "/" gives an empty title, and a path without a slash is its own title.
    size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool IsRemoveKey(int key) {
    return key == VK_DELETE || key == VK_BACK;
}

}  // namespace

bool cPhotosDialog::OnInitDialog(LParam) {
    CheckIfConfigSet(core::settings::kSyncPhotos, IDC_PHOTOS_SYNC);
    CheckIfConfigSet(core::settings::kFitPhotos, IDC_PHOTOS_FIT);
    // The buttons are disabled directly and not through OnSyncState(true), which would call
    // StoreState while the list has no rows yet and so save an empty list.
    if (cSyncManager::Instance()->IsSyncing()) {
        Button(IDC_PHOTOS_SYNC).Enable(false);
        Button(IDC_PHOTOS_FIT).Enable(false);
    }

    cListView list = ListView(IDC_PHOTOS_LIST);
    list.SetCheckBoxes(true);
    core::cTextBuffer title(64);
    list.AddColumn(u"", 26);
    list.AddColumn(title.LoadString(IDS_COLUMN_FOLDER) ? title.Text() : u"Folder", 250);
    // The path column has no width: it is hidden from the user but carries each row's path for
    // StoreState and for the double click.
    list.AddColumn(u"", 0);
    list.AddColumn(title.LoadString(IDS_COLUMN_PHOTOS) ? title.Text() : u"Photos", 48);
    list.SetImageSize(16, 16);
    m_folderImage = list.AddArtImage(IDI_MEDIA_DROPBOX);

    LoadPhotoFolders(m_folders);
    // Any load that yields no folders ends up here, so the page does not stay empty just because
    // nothing was stored.
    if (m_folders.Count() == 0) BuildDefaultList();
    for (auto* folder : core::Each<cPhotosDir>(m_folders)) AddRow(*folder, -1, false);
    list.Sort(&CompareSortKeys, 0);

    SetButtonIcon(IDC_PHOTOS_DROPBOX, IDI_MEDIA_DROPBOX);
    SetButtonIcon(IDC_PHOTOS_ADD, IDI_MEDIA_ADD);
    SetButtonIcon(IDC_PHOTOS_REMOVE, IDI_MEDIA_REMOVE);
    DragAcceptFiles(m_window, true);
    ShowWindow(m_window);
    return true;
}

// The Pictures folder itself, then each folder directly in it, all unticked.
void cPhotosDialog::BuildDefaultList() {
    const std::u16string pictures = platform::PicturesFolder();
    core::cTextBuffer name(64);
    m_folders.Add(new cPhotosDir(name.LoadString(IDS_DEFAULT_PHOTO_FOLDER), pictures.c_str(), false));
    core::cFileSearch search;
    // When the search finds nothing, the list is left with the Pictures folder alone.
    if (!search.First(pictures.c_str(), core::FindFolders, true)) return;
    do {
        // The dot entries stand for Pictures itself and its parent, which must not be listed as
        // subfolders. The continue still evaluates the loop condition, so the search moves on.
        if (search.IsDotEntry()) continue;
        const std::u16string name = search.GetFileName();
        m_folders.Add(new cPhotosDir(name.c_str(), core::JoinPath({pictures, name}).c_str(), false));
    } while (search.NextFolder());
}

// Shows a folder as a row without adding it to m_folders. A folder without a name is skipped. The
// cells are set through the row number InsertRow returns, since callers pass -1 as the index.
// forceChecked ticks the row whatever the folder's own mark says.
void cPhotosDialog::AddRow(const cPhotosDir& folder, int index, bool forceChecked) {
    if (folder.m_name.Length() == 0) return;
    cListView list = ListView(IDC_PHOTOS_LIST);
    const int row = list.InsertRow(index, u"", MakeSortKey(folder.m_name.Text()), m_folderImage);
    list.SetSubItem(row, kColumnName, folder.m_name.Text());
    list.SetSubItem(row, kColumnPath, folder.m_path.TextOrEmpty());
    core::cTextBuffer count(16);
    list.SetSubItem(row, kColumnCount, count.Format(u"%d", folder.m_photoCount));
    list.SetChecked(row, forceChecked || folder.m_checked);
}

// The rows become the stored list; every folder's pictures are counted again.
void cPhotosDialog::StoreState() {
    // The old objects can go first because everything needed to build new ones is in the rows:
    // name, hidden path and check mark. The count column is not read back.
    m_folders.DeleteAll();
    cListView list = ListView(IDC_PHOTOS_LIST);
    for (int row = 0; row < list.Count(); ++row) {
        const std::u16string name = list.GetSubItem(row, kColumnName);
        const std::u16string path = list.GetSubItem(row, kColumnPath);
        m_folders.Add(new cPhotosDir(name.c_str(), path.c_str(), list.IsChecked(row)));
    }
    SavePhotoFolders(m_folders);
}

bool cPhotosDialog::OnDestroy() {
    // Must come before DeleteAll: StoreState reads the rows, and an emptied list would be saved as
    // no folders.
    StoreState();
    ListView(IDC_PHOTOS_LIST).DeleteAll();
    return iDialog::OnDestroy();
}

// Reached from the button and from the Delete and Backspace keys, so there may be no selected row.
// Only the row goes; the folder on disk is untouched, and the stored list follows at the next
// StoreState.
void cPhotosDialog::RemoveSelected() {
    cListView list = ListView(IDC_PHOTOS_LIST);
    const int row = list.GetSelection();
    if (row >= 0) list.DeleteRow(row);
    Button(IDC_PHOTOS_REMOVE).Enable(false);
}

bool cPhotosDialog::AddBrowsedFolder(const std::u16string& path) {
    // Only a real folder is listed: its path is what the sync reads the pictures from.
    if (!core::IsFolder(path)) return false;
    cPhotosDir folder(FolderTitle(path).c_str(), path.c_str(), true);
    // The root has an empty title, so choosing it is refused here before AddRow would skip it.
    if (folder.m_name.Length() == 0) return false;
    AddRow(folder, -1, true);
    ListView(IDC_PHOTOS_LIST).Sort(&CompareSortKeys, 0);
    Button(IDC_PHOTOS_REMOVE).Enable(true);
    return true;
}

bool cPhotosDialog::OnCommand(int, int id, Window) {
    switch (id) {
        case IDC_PHOTOS_REMOVE:
            RemoveSelected();
            return true;
        case IDC_PHOTOS_SYNC:
            core::settings::kSyncPhotos.Set(Button(IDC_PHOTOS_SYNC).IsChecked());
            return true;
        case IDC_PHOTOS_FIT:
            core::settings::kFitPhotos.Set(Button(IDC_PHOTOS_FIT).IsChecked());
            return true;
        case IDC_PHOTOS_ADD: {
            const std::u16string path = BrowseForFolder(m_window, nullptr);
            if (!path.empty()) AddBrowsedFolder(path);
            return true;
        }
        case IDC_PHOTOS_DROPBOX:
            RevealDropboxes(u"Photos");
            return true;
        default:
            return false;
    }
}

LResult cPhotosDialog::OnNotify(int id, const cNotify* notify) {
    if (id != IDC_PHOTOS_LIST || !notify) return 0;
    cListView list = ListView(IDC_PHOTOS_LIST);
    switch (notify->code) {
        case LVN_KEYDOWN:
            if (IsRemoveKey(notify->key)) RemoveSelected();
            break;
        case NM_DBLCLK:
            // A double click beside the rows has a negative item and opens nothing. Both cases go
            // on to the click handling, which enables Remove only when a row was hit.
            if (notify->item >= 0) OpenPath(list.GetSubItem(notify->item, kColumnPath));
            [[fallthrough]];
        case NM_CLICK:
        case NM_RCLICK:
            Button(IDC_PHOTOS_REMOVE).Enable(notify->item >= 0);
            break;
        default:
            break;
    }
    return 0;
}

bool cPhotosDialog::OnDropFiles(const cDropFiles* drop) {
    if (!drop) return false;
    bool added = false;
    for (const std::u16string& path : drop->paths) {
        if (!core::IsFolder(path)) continue;  // files are not folders of pictures
        // Built without a check mark of its own, so AddRow is told to tick it: a dropped folder is
        // meant to be synced, like a browsed one.
        cPhotosDir folder;
        folder.SetPath(path.c_str());
        folder.m_name.Set(FolderTitle(path).c_str());
        if (folder.m_name.Length() == 0) continue;
        AddRow(folder, -1, true);
        added = true;
    }
    // Stays as it was when the drop held only files or folders without a title.
    if (added) Button(IDC_PHOTOS_REMOVE).Enable(true);
    return true;
}

bool cPhotosDialog::OnSyncState(bool syncing) {
    // The sync reads the stored list: it is brought up to date before the sync starts.
    if (syncing) StoreState();
    Button(IDC_PHOTOS_SYNC).Enable(!syncing);
    // The run has read the switch already; a change now would reach only the next sync.
    Button(IDC_PHOTOS_FIT).Enable(!syncing);
    return true;
}

}  // namespace ui

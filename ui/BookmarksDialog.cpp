/*
 * Lists the bookmark groups with check boxes and stores which of them are to be synced. The ticks
 * live only in the list control until SaveSelection collects the ticked names, which happens when
 * a sync starts and when the page is destroyed. The page's own sync switch is separate and is
 * stored at each click.
 */
#include "ui/BookmarksDialog.h"

#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/Bookmarks.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BookmarksIds.h"
#include "sync/SyncManager.h"

namespace ui {
namespace {

constexpr int kCheckColumnWidth = 42;  // the check box and the kind icon
constexpr int kNameColumnWidth = 224;
constexpr int kItemsColumnWidth = 50;
// Image indexes of the kinds.
constexpr int kFolderImage = 0;
constexpr int kLinkImage = 1;

}  // namespace

bool cBookmarksDialog::OnInitDialog(LParam) {
    CheckIfConfigSet(core::settings::kSyncBookmarks, IDC_BOOKMARKS_SYNC);
    // Covers a page opened during a sync, for which the start was announced earlier.
    if (cSyncManager::Instance()->IsSyncing()) Button(IDC_BOOKMARKS_SYNC).Enable(false);

    cListView list = ListView(IDC_BOOKMARKS_LIST);
    list.SetCheckBoxes(true);
    core::cTextBuffer title(64);
    list.AddColumn(u"", kCheckColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_COLLECTION), kNameColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_ITEMS), kItemsColumnWidth);
    list.SetImageSize(16, 16);
    list.ClearImages();
    // The order of these two calls must match kFolderImage and kLinkImage, as the images are
    // numbered from 0 after the clearing.
    list.AddArtImage(IDI_BOOKMARK_FOLDER);
    list.AddArtImage(IDI_BOOKMARK_LINK);

    // Without Favorites nothing can be listed, and the choice stored from an earlier visit is
    // kept rather than replaced by the empty list.
    m_listed = !FavoritesFolderOrNone().empty();
    core::cLinkList groups(true);
    cBookmarksLoader loader;
    loader.LoadGroups(groups);
    int row = 0;
    for (auto* group : core::Each<cBookmarksGroup>(groups)) {
        // The name is what a choice is saved under, so a group without one is skipped. The row
        // number does not advance for it, which keeps the rows without gaps.
        if (!group->m_name.Length()) continue;
        list.InsertRow(row, u"", 0, group->m_single ? kLinkImage : kFolderImage);
        list.SetSubItem(row, 1, group->m_name.Text());
        core::cTextBuffer count(16);
        list.SetSubItem(row, 2, count.Format(u"%u", group->m_count));
        list.SetChecked(row, group->m_checked);
        ++row;
    }
    ShowWindow(m_window);
    return true;
}

void cBookmarksDialog::SaveSelection() {
    if (!m_listed) return;
    core::cLinkList chosen(true);
    cListView list = ListView(IDC_BOOKMARKS_LIST);
    for (int row = 0; row < list.Count(); ++row)
        if (list.IsChecked(row)) chosen.Add(new cBookmarksGroup(list.GetSubItem(row, 1).c_str(), 0, false));
    cBookmarksLoader loader;
    loader.SaveChosenGroups(chosen);
}

bool cBookmarksDialog::OnDestroy() {
    // Has to come before the rows are deleted, or the choice would be read from an empty list.
    SaveSelection();
    ListView(IDC_BOOKMARKS_LIST).DeleteAll();
    return iDialog::OnDestroy();
}

bool cBookmarksDialog::OnCommand(int, int id, Window) {
    // Ticks in the list are not handled here; they wait for SaveSelection.
    if (id != IDC_BOOKMARKS_SYNC) return false;
    core::settings::kSyncBookmarks.Set(Button(IDC_BOOKMARKS_SYNC).IsChecked());
    return true;
}

bool cBookmarksDialog::OnSyncState(bool syncing) {
    // The sync reads the choice as soon as this message returns.
    if (syncing) SaveSelection();
    // Only the switch is locked. Ticks changed during a sync are still picked up by the save in
    // OnDestroy.
    Button(IDC_BOOKMARKS_SYNC).Enable(!syncing);
    return false;
}

}  // namespace ui

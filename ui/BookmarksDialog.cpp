#include "ui/BookmarksDialog.h"

#include <algorithm>

#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/Bookmarks.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BookmarksIds.h"
#include "sync/SyncManager.h"

using namespace syncing;
using namespace media;

namespace ui {
namespace {

constexpr int kCheckColumnWidth = 42;  // the check box and the kind icon
constexpr int kNameColumnWidth = 150;
constexpr int kItemsColumnWidth = 66;
constexpr int kSourceColumnWidth = 110;
constexpr int kSourceColumn = 3;
// Image indexes of the kinds.
constexpr int kFolderImage = 0;
constexpr int kLinkImage = 1;

}  // namespace

bool cBookmarksDialog::OnInitDialog(LParam) {
    CheckIfConfigSet(core::settings::kSyncBookmarks, IDC_BOOKMARKS_SYNC);
    if (cSyncManager::Instance()->IsSyncing()) Button(IDC_BOOKMARKS_SYNC).Enable(false);

    cListView list = ListView(IDC_BOOKMARKS_LIST);
    list.SetCheckBoxes(true);
    core::cTextBuffer title(64);
    list.AddColumn(u"", kCheckColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_COLLECTION), kNameColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_ITEMS), kItemsColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_SOURCE), kSourceColumnWidth);
    list.SetImageSize(16, 16);
    list.ClearImages();
    list.AddArtImage(IDI_BOOKMARK_FOLDER);
    list.AddArtImage(IDI_BOOKMARK_LINK);

    // The choices of a source that cannot be read today (Favorites gone, a browser's file
    // damaged) are kept as they are rather than replaced by the ticks of an empty list.
    core::cLinkList groups(true);
    cBookmarksLoader loader;
    loader.LoadGroups(groups);
    m_unlisted = loader.UnlistedChoices();
    m_keys.clear();
    int row = 0;
    for (auto* group : core::Each<cBookmarksGroup>(groups)) {
        if (!group->m_name.Length()) continue;
        m_keys.emplace_back(group->m_name.View());
        list.InsertRow(row, u"", static_cast<intptr_t>(m_keys.size() - 1),
                       group->m_single ? kLinkImage : kFolderImage);
        list.SetSubItem(row, 1, BookmarkGroupTitle(*group).c_str());
        core::cTextBuffer count(16);
        list.SetSubItem(row, 2, count.Format(u"%u", group->m_count));
        list.SetSubItem(row, kSourceColumn, BookmarkSourceName(group->m_source).c_str());
        list.SetChecked(row, group->m_checked);
        ++row;
    }
    ShowWindow(m_window);
    return true;
}

void cBookmarksDialog::SaveSelection() {
    core::cLinkList chosen(true);
    std::vector<std::u16string> names;
    cListView list = ListView(IDC_BOOKMARKS_LIST);
    for (int row = 0; row < list.Count(); ++row) {
        auto index = static_cast<size_t>(list.GetData(row));
        if (list.IsChecked(row) && index < m_keys.size()) names.push_back(m_keys[index]);
    }
    names.insert(names.end(), m_unlisted.begin(), m_unlisted.end());
    // Two folders of one title in one root share their stored name: it is stored once.
    std::vector<std::u16string> stored;
    for (const std::u16string& name : names)
        if (std::find(stored.begin(), stored.end(), name) == stored.end()) stored.push_back(name);
    for (const std::u16string& name : stored) chosen.Add(new cBookmarksGroup(name.c_str(), 0, false));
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

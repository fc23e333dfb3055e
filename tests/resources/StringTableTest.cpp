// The program's own string table: its shape, the lookup, and texts that other code relies on.
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace {

// Walks the whole table once. The ASSERT checks guard pointers that the following lines read
// through, so a failure there ends the test, while the EXPECT checks let the walk go on and report
// further bad entries.
TEST(StringTable, EntriesAreOrderedNamedAndNonEmpty) {
    size_t count = 0;
    const resources::StringEntry* table = resources::StringTable(&count);
    ASSERT_NE(table, nullptr);
    ASSERT_GT(count, 0u);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const resources::StringEntry& e = table[i];
        SCOPED_TRACE(e.id);
        EXPECT_NE(e.id, 0u) << "id 0 means no string to every caller";
        if (i > 0) {
            // Comparing neighbours is enough to prove the order of the whole table, and the strict
            // comparison also rules out duplicate ids.
            EXPECT_LT(table[i - 1].id, e.id) << "ids must rise strictly";
        }
        ASSERT_NE(e.name, nullptr);
        EXPECT_EQ(std::strncmp(e.name, "IDS_", 4), 0) << e.name;
        // The set refuses a name it already holds, so the second entry with the same name is the
        // one reported.
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate name " << e.name;
        ASSERT_NE(e.text, nullptr);
        EXPECT_NE(e.text[0], u'\0') << e.name;
    }
}

// Checks the lookup from both sides: each id in the table gives its text, and ids outside the
// table give null.
TEST(StringTable, FindStringFindsEveryEntryAndNothingElse) {
    size_t count = 0;
    const resources::StringEntry* table = resources::StringTable(&count);
    std::set<unsigned> ids;
    for (size_t i = 0; i < count; ++i) {
        // Both sides are pointers, so this compares addresses: FindString has to hand out the
        // table's own text, not an equal copy.
        EXPECT_EQ(resources::FindString(table[i].id), table[i].text) << table[i].name;
        ids.insert(table[i].id);
    }
    // Absent ids: 0, below the first, in the gaps between entries, above the last, the largest.
    const unsigned first = table[0].id, last = table[count - 1].id;
    // If the first id were 1, first - 1 would be 0 again, which only repeats a check.
    for (unsigned id : {0u, first - 1, last + 1, UINT_MAX}) {
        EXPECT_EQ(resources::FindString(id), nullptr) << id;
    }
    // Because the ids are sorted, the range from first to last contains every gap between entries.
    for (unsigned id = first; id <= last; ++id) {
        if (!ids.count(id)) {
            EXPECT_EQ(resources::FindString(id), nullptr) << id;
        }
    }
}

// Ties each constant to its number and its exact text, so renumbering an entry or rewording it
// fails here. Texts may repeat under different ids, as 152 and 174 do; only ids and names have to
// be unique.
TEST(StringTable, TextsThatCallersDependOn) {
    struct Case {
        unsigned id;
        unsigned number;
        std::u16string_view text;
    };
    const Case cases[] = {
        {IDS_SYNC_SUCCESSFUL, 113, u"Sync Successful"},
        {IDS_COLUMN_DESCRIPTION, 114, u"Description"},
        {IDS_CONNECT_PSP_TO_SYNC, 119, u"Connect a PSP to perform a sync."},
        {IDS_SPACE_AVAILABLE_FMT, 106, u"%s Available"},
        {IDS_LAST_SYNC_TIME_FMT, 137, u"Last Sync: %d-%b-%y %I:%M %p"},
        {IDS_RESTORE_DONE_TITLE, 140, u"Save Game Restored!"},
        {IDS_SUCCESS, 141, u"Success"},
        {IDS_SYNC_CANCELLED_TOO_LARGE, 152, u"Sync Cancelled"},
        {IDS_SYNC_CANCELLED, 174, u"Sync Cancelled"},
        {IDS_RESTORE_HEADER_FMT, 159, u"Restore \"%s\"?"},
        {IDS_RESTORE_DONE_TEXT, 162, u"Back-up was successfully restored to the PSP."},
        {IDS_CANCEL, 180, u"Cancel"},
        {IDS_MUSIC_MODE_AUTOMATIC, 189, u"Automatic"},
        {IDS_MUSIC_MODE_M3U, 190, u"Playlist (m3u)"},
        {IDS_YES, 192, u"Yes"},
        {IDS_NO, 193, u"No"},
        {IDS_OK, 194, u"OK"},
        {IDS_BACKUP_DATE_FMT, 196, u"%d-%b-%y %I:%M %p"},
        {IDS_UNSORTED, 197, u"Unsorted"},
        {IDS_UNTITLED, 198, u"Untitled"},
        {IDS_RESTART_REQUIRED, 204, u"You must restart Corvane for your changes to take full effect."},
        {IDS_RESTART_WARNING_TITLE, 205, u"Warning"},
        {IDS_SYNCING_BOOKMARKS, 211, u"Syncing Bookmarks..."},
        // Long texts are split over several literals in the table; the joins must add nothing.
        {IDS_UNFORMATTED_STICK_TEXT, 144,
         u"A Memory Stick was found, however it is not formatted for use with a PSP. If you intend to use "
         u"this Memory Stick with the PSP and Corvane, you must first format it from the PSP's main menu."},
    };
    // The lookup goes by the literal number, so it still tests the table entry when the constant
    // has drifted. Here the strings are built first, so contents are compared and not addresses.
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, c.number);
        const char16_t* text = resources::FindString(c.number);
        ASSERT_NE(text, nullptr) << c.number;
        EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.number;
    }
}

}  // namespace

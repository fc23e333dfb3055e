/*
 * Pins down cTextBuffer, a UTF-16 buffer with a capacity fixed at construction, and the size
 * formatter FormatSize. Text that does not fit is cut, and the calls that fill the buffer return
 * its text, or null on failure, so most tests wrap a call directly in a std::u16string. Strings
 * looked up by id come from the language function first and from the built-in table after it; that
 * function is set for the whole process and has to be cleared after use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/String.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

using core::cString;
using core::cTextBuffer;

TEST(TextBuffer, CapacityIsNeverExceeded) {
    // The capacity counts characters without the terminator, so 5 holds "abcde" in full.
    cTextBuffer b(5);
    b.Copy(u"abcdefgh");
    EXPECT_EQ(std::u16string(b.Text()), u"abcde");
    b.Append(u"x");  // full: unchanged
    EXPECT_EQ(std::u16string(b.Text()), u"abcde");
    b.Copy(u"ab");
    // Source and target are the same buffer: the length must be taken before the first character
    // overwrites the terminator.
    b.Append(b);
    EXPECT_EQ(std::u16string(b.Text()), u"abab");
    b.Format(u"%s-%s", u"1234", u"5678");
    EXPECT_EQ(std::u16string(b.Text()), u"1234-");
}

TEST(TextBuffer, NoStorageDoesNothing) {
    // Capacity 0 means no storage, so the calls below answer null and Length must cope with that.
    cTextBuffer b(0);
    EXPECT_EQ(b.Text(), nullptr);
    EXPECT_EQ(b.Copy(u"x"), nullptr);
    EXPECT_EQ(b.Format(u"%d", 1), nullptr);
    EXPECT_EQ(b.LoadString(IDS_SYNC_SUCCESSFUL), nullptr);
    EXPECT_EQ(b.Length(), 0u);
}

TEST(TextBuffer, FormatConversions) {
    struct Case {
        std::u16string expect;
        std::u16string got;
    };
    cTextBuffer b(256);
    // Goes to %s as the object itself, without a call to Text.
    cString name(u"Rock");
    // The cases share one buffer, so each result is copied into its own string before the next
    // Format overwrites it.
    const Case cases[] = {
        {u"Playlist_3", std::u16string(b.Format(u"Playlist_%d", 3))},
        {u"-7 4294967295", std::u16string(b.Format(u"%d %u", -7, 4294967295u))},
        {u"G:", std::u16string(b.Format(u"%c:", u'G'))},
        {u"0x1F4", std::u16string(b.Format(u"0x%X", 500))},
        {u"007 00042", std::u16string(b.Format(u"%.3d %.5d", 7, 42))},
        {u"1.5 KB", std::u16string(b.Format(u"%.1f %s", 1.5, u"KB"))},
        {u"[  ab][ab  ][a]", std::u16string(b.Format(u"[%4s][%-4s][%.1s]", u"ab", u"ab", u"ab"))},
        {u"[  42][42  ][0042][+42]", std::u16string(b.Format(u"[%4d][%-4d][%04d][%+d]", 42, 42, 42, 42))},
        {u"Rock 100%", std::u16string(b.Format(u"%s 100%%", name))},
        {u"9223372036854775807", std::u16string(b.Format(u"%I64d", 9223372036854775807LL))},
        {u"Größe ünd", std::u16string(b.Format(u"%s ünd", u"Größe"))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expect);
}

TEST(TextBuffer, FormatIsSafeAgainstMismatchedArguments) {
    cTextBuffer b(64);
    EXPECT_EQ(std::u16string(b.Format(u"%s and %d and %s")), u" and  and ");  // missing arguments
    EXPECT_EQ(std::u16string(b.Format(u"%d", u"text")), u"0");                // text for a number
    EXPECT_EQ(std::u16string(b.Format(u"%s", 12)), u"12");                    // number for a text
    EXPECT_EQ(std::u16string(b.Format(u"%s", static_cast<const char16_t*>(nullptr))), u"(null)");
    EXPECT_EQ(std::u16string(b.Format(u"%99999999d|", 1)).size(), 64u);  // absurd width is cut
    EXPECT_EQ(std::u16string(b.Format(u"50%")), u"50%");                 // lone percent
    EXPECT_EQ(std::u16string(b.Format(u"%q%n")), u"%q%n");               // unknown conversions
}

TEST(TextBuffer, LoadStringAndFormatString) {
    cTextBuffer b(64);
    EXPECT_EQ(std::u16string(b.LoadString(IDS_SYNC_SUCCESSFUL)),
              std::u16string(resources::FindString(IDS_SYNC_SUCCESSFUL)));
    EXPECT_EQ(b.LoadString(0), nullptr);
    EXPECT_EQ(b.LoadString(59999), nullptr);
    // A failed lookup also clears the buffer, so no earlier text can pass for the string asked
    // for.
    EXPECT_EQ(b.Length(), 0u);
    b.Copy(u"old");
    b.FormatString(59999, 1);
    EXPECT_EQ(b.Length(), 0u);  // a missing entry gives the empty text

    // The lookup gets room for capacity - 1 characters with its terminator.
    cTextBuffer small(5);
    // Capacity 5 leaves 4 places, one of them for the terminator, so 3 characters arrive where
    // Copy would keep 5.
    small.LoadString(IDS_SYNC_SUCCESSFUL);
    EXPECT_EQ(std::u16string(small.Text()),
              std::u16string(resources::FindString(IDS_SYNC_SUCCESSFUL)).substr(0, 3));
}

namespace {
// Null for any other id is the sign to fall back to the built-in table.
const char16_t* French(unsigned id) {
    return id == IDS_SYNC_SUCCESSFUL ? u"Synchronisation réussie" : nullptr;
}
}  // namespace

TEST(TextBuffer, LanguageStringsComeFirstAndFallBack) {
    core::SetLanguageStrings(&French);
    cTextBuffer b(256);  // room for any text of the table
    EXPECT_EQ(std::u16string(b.LoadString(IDS_SYNC_SUCCESSFUL)), u"Synchronisation réussie");
    unsigned other = 0;
    size_t count = 0;
    const resources::StringEntry* table = resources::StringTable(&count);
    // Ends with the last entry that French does not translate; which one it is does not matter.
    for (size_t i = 0; i < count; ++i)
        if (table[i].id != IDS_SYNC_SUCCESSFUL) other = table[i].id;
    EXPECT_EQ(std::u16string(b.LoadString(other)), std::u16string(resources::FindString(other)));
    // Without this, later tests in the same process would get French text.
    core::SetLanguageStrings(nullptr);
}

TEST(TextBuffer, FormatTimeFollowsStrftime) {
    // Fixes the time zone, on which the hour printed for a given time depends.
    setenv("TZ", "UTC", 1);
    tzset();
    cTextBuffer b(64);
    // 2006-03-04 17:05 UTC
    EXPECT_EQ(std::u16string(b.FormatTimeWith(u"%d-%b-%y %I:%M %p", 1141491900)), u"04-Mar-06 05:05 PM");
    cTextBuffer tiny(4);
    // strftime alone gives no usable text when its room is too small; here "2006-03-04" is cut to
    // its first 4 characters like other text.
    EXPECT_EQ(std::u16string(tiny.FormatTimeWith(u"%Y-%m-%d", 1141491900)), u"2006");
    b.Copy(u"x");
    EXPECT_EQ(std::u16string(b.FormatTime(59999, 0)), u"");
}

TEST(TextBuffer, SetIntToLowerEquals) {
    cTextBuffer b(32);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int either.
    EXPECT_EQ(std::u16string(b.SetInt(-2147483647 - 1)), u"-2147483648");
    b.Copy(u"MiXeD Ä");
    b.ToLower();
    // Lower case is applied to the ASCII letters; Ä stays as it is.
    EXPECT_EQ(std::u16string(b.Text()), u"mixed Ä");
    EXPECT_TRUE(b.Equals(u"mixed Ä"));
    EXPECT_FALSE(b.Equals(nullptr));
}

// A unit is left only when its limit is exceeded: 1024 is still "1024.0 b", while 1025 / 1024
// rounds to "1.0 KB". Zero and negative sizes get a question mark for a unit.
TEST(FormatSize, Boundaries) {
    struct Case {
        int64_t bytes;
        std::u16string text;
    } cases[] = {
        {0, u"0.0 ?"},
        {-5, u"-5.0 ?"},
        {1, u"1.0 b"},
        {1024, u"1024.0 b"},
        {1025, u"1.0 KB"},
        {1536, u"1.5 KB"},
        {1048576, u"1024.0 KB"},
        {1048577, u"1.0 MB"},
        {1073741824LL * 3, u"3.0 GB"},
        {1099511627776LL * 2, u"2.0 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::FormatSize(c.bytes), c.text) << c.bytes;
    char16_t out[32];
    core::FormatSize(1536, out);
    EXPECT_EQ(std::u16string(out), u"1.5 KB");
}

// Checks the language packs that ship with the program: complete, and with format texts that
// take the same arguments as the English ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Language.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace core;
using testsupport::TestWorld;

namespace {

// The English texts of every dialog control and menu item a pack translates: captions (0),
// controls by id, and id -1 controls by their position among the dialog's id -1 controls in
// template order (etched lines count, as they are id -1 controls too). The product name, the
// "Static" placeholders that are replaced before they show and the About box's web address are
// not translated.
struct DialogText {
    unsigned dialog;
    int control;
    int ordinal;
    const char16_t* english;
};
constexpr DialogText kDialogTexts[] = {
    {129, 1011, 0, u"No PSP Connected"},
    {129, 1002, 0, u"Sync Now"},
    {129, 1120, 0, u"Eject"},
    {132, 1011, 0, u"Last Synced: Never"},
    {142, 1016, 0, u"Sync the following playlists to the PSP:"},
    {142, 1073, 0, u"Options..."},
    {143, 1045, 0, u"Sync images in the following folders to the PSP:"},
    {143, 1124, 0, u"Resize photos to fit the PSP (saves space)"},
    {144, 1016, 0, u"Sync the following checked movies to the PSP:"},
    {144, 1057, 0, u"Options..."},
    {145, 1016, 0, u"Backup game saves to this computer"},
    {145, 1002, 0, u"Restore..."},
    {145, 1057, 0, u"Options..."},
    {148, -1, 1, u"PSP firmware version:"},
    {148, -1, 3, u"Store Corvane folder in:"},
    {148, 1090, 0, u"..."},
    {148, 1065, 0, u"Sync dropboxes:"},
    {148, 1097, 0, u"Reveal Dropboxes..."},
    {148, 1088, 0,
     u"Dropboxes allow you to sync pre-converted content to the PSP by dropping files into the appropriate "
     u"folders in the Corvane documents folder."},
    {148, 1016, 0, u"Use sync profiles (multiple Memory Sticks)"},
    {148, 1089, 0,
     u"Sync profiles allow you to sync different files onto each memory stick, however you cannot modify the "
     u"list of files to sync unless a PSP is connected."},
    {148, 1078, 0, u"Start Corvane on login"},
    {148, 1099, 0, u"Open Corvane when a PSP is connected"},
    {148, 1058, 0, u"Perform sync when a PSP is connected"},
    {148, 1062, 0, u"Play a sound upon sync completion"},
    {148, 1063, 0, u"Check for a new version of Corvane on startup"},
    {148, 1060, 0, u"Warn about unformatted Memory Sticks"},
    {148, 1061, 0, u"Use detailed logging (debug mode)"},
    {148, 1122, 0, u"Mount the PSP when it is connected"},
    {148, 1121, 0, u"Eject the PSP after a successful sync"},
    {148, 1123, 0, u"Use other USB drives as a Memory Stick"},
    {148, 1111, 0, u"About Corvane..."},
    {148, 1087, 0, u"Check For Updates..."},
    {148, 1002, 0, u"View Log..."},
    {150, 0, 0, u"Music Options"},
    {150, 1, 0, u"Close"},
    {150, -1, 1, u"Organize on PSP by:"},
    {150, -1, 2, u"Sort on PSP by:"},
    {150, -1, 3, u"Music Mode:"},
    {150, -1, 4, u"Convert songs the PSP cannot play to:"},
    {165, 0, 0, u"About Corvane"},
    {165, 1084, 0, u"Version 0.0.0 (0)"},
    {165, -1, 1, u"\u00A9 Halvorn. All rights reserved."},
    {179, 0, 0, u"Restore"},
    {179, 1, 0, u"Restore"},
    {179, 2, 0, u"Cancel"},
    {179, 1092, 0, u"Connect a PSP to perform a restore."},
    {179, 1091, 0, u"Restore \"Save Game\"?"},
    {179, -1, 1, u"Select the game save backup that you wish to restore to the PSP:"},
    {180, 0, 0, u"Movie Options"},
    {180, 2, 0, u"Close"},
    {180, -1, 1, u"Low"},
    {180, -1, 2, u"Normal"},
    {180, -1, 3, u"High"},
    {180, -1, 4, u"Low"},
    {180, -1, 5, u"Normal"},
    {180, -1, 6, u"High"},
    {180, -1, 7, u"Video Resolution:"},
    {180, -1, 8, u"Video Quality:"},
    {180, -1, 9, u"Audio Quality:"},
    {180, 1095, 0, u"Approximately 0.0 MB/hour"},
    {190, 0, 0, u"Backup Options"},
    {190, 1, 0, u"Close"},
    {190, -1, 1, u"Backups to keep:"},
    {239, 1, 0, u"OK"},
    {239, 2, 0, u"Cancel"},
    {239, 1556, 0, u"Show files"},
    {244, 1123, 0, u"Sync the following checked bookmark collections to the PSP:"},
    {556, 1, 0, u"Close"},
};

struct MenuText {
    unsigned item;
    const char16_t* english;
};
constexpr unsigned kTrayMenu = 131;
constexpr MenuText kMenuTexts[] = {
    {32786, u"About Corvane..."}, {32783, u"&Sync Now"},     {32792, u"&Eject the PSP"},
    {32780, u"&Open Corvane..."}, {32791, u"Corvane &Help"}, {32782, u"&Quit Corvane"},
};

// Read with strftime rather than with printf-style arguments, so a translation may order the
// fields as its language writes dates.
const std::set<unsigned> kTimeFormats = {IDS_LAST_SYNC_TIME_FMT, IDS_LAST_BACKUP_TIME_FMT,
                                         IDS_BACKUP_DATE_FMT};

// The conversions of a printf-style text, read as the program's formatter reads them: a "%"
// followed by flags, width, precision and length letters, then the conversion letter. A
// translator's "50 % de" is a conversion too (space flag, then d), which is why this matters.
std::vector<std::string> Conversions(std::u16string_view text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        size_t start = i++;
        while (i < text.size() && std::u16string_view(u"-+ #0").find(text[i]) != std::u16string_view::npos)
            ++i;
        while (i < text.size() &&
               ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'*' || text[i] == u'.'))
            ++i;
        while (i < text.size() && std::u16string_view(u"hlLjztI").find(text[i]) != std::u16string_view::npos)
            ++i;
        if (i >= text.size()) {
            found.push_back("% at the end");
            break;
        }
        if (text[i] == u'%') continue;  // a literal percent sign
        found.push_back(platform::ToUtf8(text.substr(start, i - start + 1)));
    }
    return found;
}

// Every "%" of a time format must start a conversion that strftime knows.
bool ValidTimeFormat(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (++i >= text.size()) return false;
        if (std::u16string_view(u"aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%").find(text[i]) ==
            std::u16string_view::npos)
            return false;
    }
    return true;
}

// The letter after a single "&" (lower-cased), 0 when there is none; "&&" is a literal ampersand.
char16_t Accelerator(std::u16string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        char16_t c = text[i + 1];
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return 0;
}

std::string U8(std::u16string_view text) {
    return platform::ToUtf8(text);
}

class ShippedPack : public ::testing::TestWithParam<const char16_t*> {
protected:
    void SetUp() override {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        if (!source || !*source) source = CORVANE_SOURCE_FOLDER;
        fs::path path = fs::path(source) / "resources/lang" / (U8(GetParam()) + ".lang");
        ASSERT_TRUE(fs::exists(path)) << path;
        ASSERT_TRUE(pack.Parse(TestWorld::ReadFile(path))) << path;
    }
    cLanguagePack pack;
};

}  // namespace

TEST_P(ShippedPack, HasEveryStringWithTheSameArguments) {
    size_t count = 0;
    const resources::StringEntry* table = resources::StringTable(&count);
    for (size_t i = 0; i < count; ++i) {
        const resources::StringEntry& entry = table[i];
        const char16_t* translated = pack.String(entry.id);
        if (!translated) {
            ADD_FAILURE() << entry.name << " (" << entry.id << ") is missing";
            continue;
        }
        if (kTimeFormats.count(entry.id)) {
            EXPECT_TRUE(ValidTimeFormat(translated)) << entry.name << ": " << U8(translated);
        } else {
            EXPECT_EQ(Conversions(translated), Conversions(entry.text))
                << entry.name << ": " << U8(translated);
        }
    }
    // Nothing for ids the program does not have: such an entry is a typo that hides a gap.
    EXPECT_EQ(pack.StringCount(), count);
}

TEST_P(ShippedPack, HasEveryDialogText) {
    for (const DialogText& d : kDialogTexts) {
        const char16_t* translated = pack.DialogText(d.dialog, d.control, d.ordinal);
        if (!translated) {
            ADD_FAILURE() << "dialog " << d.dialog << " control " << d.control << "#" << d.ordinal << " ("
                          << U8(d.english) << ") is missing";
            continue;
        }
        EXPECT_EQ(Conversions(translated), Conversions(d.english)) << U8(translated);
    }
    EXPECT_EQ(pack.DialogTextCount(), std::size(kDialogTexts));
}

TEST_P(ShippedPack, HasEveryMenuItemWithDistinctAccelerators) {
    std::set<char16_t> taken;
    for (const MenuText& m : kMenuTexts) {
        const char16_t* translated = pack.MenuText(kTrayMenu, m.item);
        if (!translated) {
            ADD_FAILURE() << "menu item " << m.item << " (" << U8(m.english) << ") is missing";
            continue;
        }
        char16_t key = Accelerator(translated);
        EXPECT_EQ(key != 0, Accelerator(m.english) != 0) << U8(translated);
        if (key) {
            EXPECT_TRUE(taken.insert(key).second) << "accelerator of " << U8(translated) << " used twice";
        }
    }
    EXPECT_EQ(pack.MenuTextCount(), std::size(kMenuTexts));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedPack,
                         ::testing::Values(u"French", u"German", u"Italian", u"Spanish"),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                             return U8(info.param);
                         });

// The formatter check itself: the faults it is there to catch.
TEST(ShippedPackChecks, ConversionsSeeWhatTheFormatterSees) {
    EXPECT_EQ(Conversions(u"Version %d.%d.%d (%d)"), (std::vector<std::string>{"%d", "%d", "%d", "%d"}));
    EXPECT_EQ(Conversions(u"Environ %.1f Mo/heure, 100 %% s\u00fbr"), (std::vector<std::string>{"%.1f"}));
    EXPECT_EQ(Conversions(u"50 % de %s"), (std::vector<std::string>{"% d", "%s"}));
    EXPECT_NE(Conversions(u"%s von %s"), Conversions(u"%s von %d"));
    EXPECT_TRUE(ValidTimeFormat(u"Derni\u00e8re : %d %b %y %H:%M"));
    EXPECT_FALSE(ValidTimeFormat(u"%d.%m.%y %H:%M Uhr %"));
    EXPECT_FALSE(ValidTimeFormat(u"%s"));
    EXPECT_EQ(Accelerator(u"Fish && &Chips"), u'c');
}

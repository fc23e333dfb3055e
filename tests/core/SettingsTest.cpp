// The settings table, walked row by row through the real INI files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

#include "core/Settings.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace core;
using testsupport::TestWorld;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The store is the program's own: it follows the world's HOME once reloaded.
    void SetUp() override { cConfig::Instance()->Reload(); }

    // What the file that holds the row's section has under key, read past the store.
    static std::optional<std::u16string> InFile(const cSetting& row, const std::u16string& key) {
        return platform::IniRead(cConfig::Instance()->IniPath(row.section), ConfigSectionName(row.section),
                                 key);
    }

    TestWorld world;
};

// A value unlike the row's default, written as the store would write it.
struct cSample {
    bool flag;
    int32_t number;
    std::u16string text;
};
cSample SampleFor(const cSetting& row, int index) {
    return {row.defaultNumber == 0, row.defaultNumber + 7 + index,
            u"Vä = lue " + platform::FromUtf8(std::to_string(index)) + u" [x]"};
}

std::u16string Encoded(const cSetting& row, const cSample& sample) {
    switch (row.type) {
        case eSettingType::kBool:
            return sample.flag ? u"True" : u"False";
        case eSettingType::kInt:
            return platform::FromUtf8(std::to_string(sample.number));
        case eSettingType::kText:
            break;
    }
    return sample.text;
}

// Writes and reads a row (entry index of a list) through its typed accessor; the row's type
// says which accessor that is.
void Write(const cSetting& row, int index, const cSample& sample) {
    switch (row.type) {
        case eSettingType::kBool:
            if (row.numbered)
                static_cast<const iSettingList<bool>&>(row).Set(index, sample.flag);
            else
                static_cast<const iSetting<bool>&>(row).Set(sample.flag);
            return;
        case eSettingType::kInt:
            static_cast<const iSetting<int32_t>&>(row).Set(sample.number);
            return;
        case eSettingType::kText:
            if (row.numbered)
                static_cast<const iSettingList<std::u16string>&>(row).Set(index, sample.text);
            else
                static_cast<const iSetting<std::u16string>&>(row).Set(sample.text);
            return;
    }
}

// What the accessor reads, in the file's encoding, so that one comparison serves every type.
std::u16string Read(const cSetting& row, int index) {
    switch (row.type) {
        case eSettingType::kBool: {
            bool value = row.numbered ? static_cast<const iSettingList<bool>&>(row).Get(index)
                                      : static_cast<const iSetting<bool>&>(row).Get();
            return value ? u"True" : u"False";
        }
        case eSettingType::kInt:
            return platform::FromUtf8(std::to_string(static_cast<const iSetting<int32_t>&>(row).Get()));
        case eSettingType::kText:
            break;
    }
    return row.numbered ? static_cast<const iSettingList<std::u16string>&>(row).Get(index)
                        : static_cast<const iSetting<std::u16string>&>(row).Get();
}

}  // namespace

TEST_F(SettingsTest, EveryKeyRoundTripsThroughItsSectionOfTheFile) {
    // Two entries of each list, so that the number is part of the key.
    const int entries = 2;
    for (const cSetting* row : settings::kAll) {
        for (int i = 0; i < (row->numbered ? entries : 1); ++i) Write(*row, i, SampleFor(*row, i));
    }
    cConfig::Instance()->Reload();  // what follows comes from the files, not the cache
    for (const cSetting* row : settings::kAll) {
        for (int i = 0; i < (row->numbered ? entries : 1); ++i) {
            SCOPED_TRACE(platform::ToUtf8(row->KeyAt(i)));
            const cSample sample = SampleFor(*row, i);
            EXPECT_EQ(InFile(*row, row->KeyAt(i)).value_or(u"<missing>"), Encoded(*row, sample));
            EXPECT_EQ(Read(*row, i), Encoded(*row, sample));
        }
        // A list ends at its first missing entry, which reads as the default.
        if (row->numbered) {
            EXPECT_EQ(Read(*row, entries), row->DefaultAsText());
        }
    }
}

TEST_F(SettingsTest, UnsetKeysReadAsTheTablesDefaultAndWriteNothing) {
    // A file that exists, with every section, but none of the keys.
    TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini",
                         "[Corvane]\nOther=1\n[Profile]\nOther=1\n[Music]\nOther=1\n[Photos]\nOther=1\n"
                         "[Movies]\nOther=1\n[Bookmarks]\nOther=1\n");
    TestWorld::WriteFile(world.Home() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    cConfig::Instance()->Reload();
    for (const cSetting* row : settings::kAll) {
        SCOPED_TRACE(platform::ToUtf8(row->key));
        EXPECT_EQ(Read(*row, 0), row->DefaultAsText());
        EXPECT_FALSE(InFile(*row, row->KeyAt(0)).has_value());
    }
    EXPECT_EQ(settings::kCorvDocs.Get(), platform::FromUtf8((world.Home() / "Papers").string()));
    EXPECT_EQ(std::u16string(cConfig::Instance()->DocsFolder()), settings::kCorvDocs.Get());
}

TEST_F(SettingsTest, EveryKeyNamesOneRow) {
    std::set<std::u16string> keys;
    for (const cSetting* row : settings::kAll) {
        SCOPED_TRACE(platform::ToUtf8(row->key));
        EXPECT_TRUE(keys.insert(row->key).second);  // no key twice
        // No key of one row falls under another row's list.
        EXPECT_EQ(settings::Find(row->KeyAt(0)), row);
        EXPECT_EQ(settings::Find(row->KeyAt(12)), row);
        // Lists are of texts or booleans only: Read and Write know no list of integers.
        if (row->numbered) {
            EXPECT_NE(row->type, eSettingType::kInt);
        }
    }
    // The store compares keys exactly; a key the table does not have has no row.
    for (const char16_t* unknown : {u"firmwareversion", u"FirmwareVersion ", u"Playlist", u"Nope", u""})
        EXPECT_EQ(settings::Find(unknown), nullptr) << platform::ToUtf8(unknown);
}

TEST_F(SettingsTest, DefaultsAsTheHelpShowsThem) {
    EXPECT_EQ(settings::kFirstSync.DescribeDefault(), u"True");
    EXPECT_EQ(settings::kWindowX.DescribeDefault(), u"-1");
    EXPECT_EQ(settings::kLang.DescribeDefault(), u"\"English\"");
    EXPECT_EQ(settings::kPlaylist.DescribeDefault(), u"\"\"");
    EXPECT_EQ(settings::kPhotoCheck.DescribeDefault(), u"False");
    EXPECT_EQ(settings::kCorvDocs.DescribeDefault(), u"the user's documents folder");
}

// A default that changes must not change what an earlier version's user had: their file never
// stored the key, so it is stored now with the value of their day. A new install stores nothing
// but the version, and keeps the new defaults.
TEST_F(SettingsTest, EarlierSettingsKeepTheDefaultsOfTheirDay) {
    const std::string file = cConfig::Instance()->IniPath(kSectionCorvane);
    ASSERT_FALSE(fs::exists(file));
    settings::KeepEarlierDefaults();
    for (const auto& earlier : settings::kEarlierDefaults)
        EXPECT_FALSE(InFile(*earlier.setting, earlier.setting->key))
            << "a new install stores no earlier default";
    EXPECT_EQ(InFile(settings::kSettingsVersion, u"SettingsVersion"), u"1");
    EXPECT_EQ(settings::kFirmwareVersion.Get(), 2);  // 3.xx and later

    // An earlier version's file: one key it stored itself, the others absent.
    fs::remove(file);
    TestWorld::WriteFile(file, "[Corvane]\nFirstSync=False\n");
    cConfig::Instance()->Reload();
    settings::KeepEarlierDefaults();
    for (const auto& earlier : settings::kEarlierDefaults)
        EXPECT_EQ(InFile(*earlier.setting, earlier.setting->key),
                  earlier.setting->type == eSettingType::kBool
                      ? (earlier.value ? u"True" : u"False")
                      : platform::FromUtf8(std::to_string(earlier.value)));
    EXPECT_EQ(settings::kFirmwareVersion.Get(), 1);

    // What the user chose stays, and a second start changes nothing.
    TestWorld::WriteFile(file, "[Corvane]\nFirmwareVersion=0\n");
    cConfig::Instance()->Reload();
    settings::KeepEarlierDefaults();
    EXPECT_EQ(settings::kFirmwareVersion.Get(), 0);
    const std::string once = TestWorld::ReadFile(file);
    cConfig::Instance()->Reload();
    settings::KeepEarlierDefaults();
    EXPECT_EQ(TestWorld::ReadFile(file), once);
}

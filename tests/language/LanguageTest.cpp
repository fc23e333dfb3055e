/*
 * Tests language selection and translation at three levels: the locale lookup alone, the pack
 * parser on in-memory bytes, and the process-wide loaded pack that text loading consults. The
 * selection tests write .lang files into a temporary program folder, set the locale variables,
 * call SelectLanguage and then compare loaded texts, the language name and the stored Lang
 * setting. The loaded pack, the configuration and the environment are shared by the whole process,
 * so the helpers reset them around tests. The last test repeats the choice in the built
 * command-line tool, which inherits the environment set here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "core/Config.h"
#include "core/Language.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace core;
using testsupport::TestWorld;

namespace {

// Converting to std::string makes gtest compare contents; two const char16_t pointers would be
// compared by address. A null becomes "(null)", so a missing text shows up as a readable mismatch.
std::string U8(const char16_t* text) {
    return text ? platform::ToUtf8(text) : std::string("(null)");
}

// Sets (or, for null, removes) the three locale variables for one test and puts them back after.
class LocaleScope {
public:
    LocaleScope(const char* lcAll, const char* lcMessages, const char* lang) {
        // All three old values are saved before the first one is changed.
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            // The value is copied because a later setenv or unsetenv may invalidate the pointer
            // getenv returned. nullopt records "was not set", which differs from a variable set to
            // an empty string.
            m_saved[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // Null arguments are applied too: they unset the variable, so the locale of the machine
        // running the tests cannot influence the result.
        Set(0, lcAll), Set(1, lcMessages), Set(2, lang);
    }
    ~LocaleScope() {
        for (int i = 0; i < 3; ++i) Set(i, m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

private:
    static void Set(int i, const char* value) {
        if (value)
            setenv(kNames[i], value, 1);
        else
            unsetenv(kNames[i]);
    }
    // The index is the link between this table, m_saved and the Set calls in the constructor, so
    // all of them must keep the same order.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> m_saved[3];
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration is a singleton that outlives a single test, while world is new for
        // each one. Without the reload, settings read for an earlier test would still apply.
        cConfig::Instance()->Reload();  // this test's world
        UnloadLanguagePack();
    }
    void TearDown() override { UnloadLanguagePack(); }
    fs::path Folder() const { return world.Root() / "program"; }
    void WritePack(const std::string& name, const std::string& text) {
        TestWorld::WriteFile(Folder() / "Lang" / (name + ".lang"), text);
    }
    // Reads the ini file directly instead of asking cConfig for the value. The default "(unset)"
    // lets a test tell an absent key from an empty one.
    std::u16string StoredLang() {
        return platform::IniGetString(cConfig::Instance()->IniPath(kSectionCorvane), u"Corvane", u"Lang",
                                      u"(unset)");
    }
    std::u16string Load(unsigned id) {
        cTextBuffer buffer(256);
        buffer.LoadString(id);
        // The text is copied out because the view points into the local buffer, which ends with
        // this call.
        return std::u16string(buffer.View());
    }
    // As a fixture member it exists before SetUp runs and is destroyed only after TearDown.
    TestWorld world;
};

}  // namespace

TEST(LanguageLocale, FirstSetVariableChoosesTheLanguage) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char16_t* expected;
    };
    // Columns are LC_ALL, LC_MESSAGES, LANG and the expected pack name, where an empty name means
    // English. Only the language part decides: "es_MX.UTF-8@euro" gives Spanish through "es",
    // whatever its region, charset and modifier.
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", u"French"},
        {nullptr, nullptr, "de_AT", u"German"},
        {nullptr, nullptr, "it", u"Italian"},
        {nullptr, nullptr, "es_MX.UTF-8@euro", u"Spanish"},
        {nullptr, nullptr, "en_US.UTF-8", u""},
        {nullptr, nullptr, "ja_JP.UTF-8", u""},  // Japanese is never chosen
        {nullptr, nullptr, "fur_IT", u""},       // the language part must match whole
        {nullptr, nullptr, "C", u""},
        {nullptr, nullptr, "C.UTF-8", u""},
        {nullptr, nullptr, "POSIX", u""},
        {nullptr, nullptr, "", u""},
        {nullptr, nullptr, nullptr, u""},
        {"de_DE.UTF-8", "fr_FR", "es_ES", u"German"},  // LC_ALL over the others
        {nullptr, "it_IT", "fr_FR", u"Italian"},       // LC_MESSAGES over LANG
        {"", "", "es_ES", u"Spanish"},                 // empty ones are skipped
        {"C", nullptr, "fr_FR.UTF-8", u""},            // a set "C" means English, not "look further"
        {nullptr, "en_GB", "de_DE", u""},
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(LanguageForLocale(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
            << (c.lang ? c.lang : "-");
    }
}

TEST(LanguagePack, ParsesSectionsKeysAndEscapes) {
    const std::string text =
        "\xEF\xBB\xBF# a comment\r\n"
        "; another comment\n"
        "113=outside any section, ignored\n"
        "[Strings]\n"
        "  113  =   Synchronisation r\xC3\xA9ussie   \r\n"
        "113=the first of duplicates wins\n"
        "115=Line one\\nLine two\\tTabbed \\\\ back\\slash\\\n"
        "116=\n"  // empty: no translation
        "abc=not an id\n"
        "-4=not an id\n"
        "0=not an id\n"
        "no equals sign here\n"
        "117==starts with equals\n"
        "[dialog 150]\n"
        "0=Options musique\n"
        "1=Fermer\n"
        "-1#1=Organiser par :\n"
        "-1#3=Mode :\n"
        "-1#0=no ordinal 0\n"
        "-1=plain -1 without ordinal\n"
        "[Dialog 148]\n"
        "-1#1=Micrologiciel :\n"
        "[Menu 131]\n"
        "32783=&Synchroniser\n"
        "[Images]\n"
        "1=unknown section, ignored\n"
        "[Dialog x]\n"
        "1=bad section number, ignored\n";
    cLanguagePack pack;
    // Unusable lines are skipped one by one; they do not make the whole pack fail.
    ASSERT_TRUE(pack.Parse(text));

    // The got pointers refer to texts held by the pack, so the pack must outlive this table and
    // must not be parsed again while it is in use.
    struct Lookup {
        const char16_t* got;
        const char16_t* expected;  // null: nothing found
    };
    const Lookup lookups[] = {
        {pack.String(113), u"Synchronisation r\u00e9ussie"},
        {pack.String(115), u"Line one\nLine two\tTabbed \\ back\\slash\\"},
        {pack.String(116), nullptr},
        {pack.String(117), u"=starts with equals"},
        {pack.String(0), nullptr},
        {pack.DialogText(150, 0, 0), u"Options musique"},
        {pack.DialogText(150, 1, 7), u"Fermer"},  // the ordinal only counts for id -1
        {pack.DialogText(150, -1, 1), u"Organiser par :"},
        {pack.DialogText(150, -1, 2), nullptr},
        {pack.DialogText(150, -1, 3), u"Mode :"},
        {pack.DialogText(150, -1, 0), nullptr},
        {pack.DialogText(148, -1, 1), u"Micrologiciel :"},
        {pack.DialogText(148, 1, 0), nullptr},
        {pack.DialogText(150, -2, 1), nullptr},
        {pack.MenuText(131, 32783), u"&Synchroniser"},
        {pack.MenuText(131, 32780), nullptr},
        {pack.MenuText(132, 32783), nullptr},
    };
    for (size_t i = 0; i < std::size(lookups); ++i) {
        // A null is checked on the pointer itself, since U8 would turn it into the ordinary text
        // "(null)".
        if (lookups[i].expected)
            EXPECT_EQ(U8(lookups[i].got), U8(lookups[i].expected)) << "lookup " << i;
        else
            EXPECT_EQ(lookups[i].got, nullptr) << "lookup " << i << ": " << U8(lookups[i].got);
    }
    // Counts accepted entries, not lines: 113, 115 and 117 remain, as the second 113 is a
    // duplicate and 116 is empty.
    EXPECT_EQ(pack.StringCount(), 3u);
    // Three texts with ids 0, -1#1 and -1#3 plus id 1 from dialog 150, and -1#1 from dialog 148.
    EXPECT_EQ(pack.DialogTextCount(), 5u);
    EXPECT_EQ(pack.MenuTextCount(), 1u);
}

TEST(LanguagePack, DamagedInputIsNotAPack) {
    static constexpr char kBinaryBytes[] = "\0\0\0[\0]\xFF\xFE\n\x80\x80=\x80";
    // The explicit length keeps the embedded NUL bytes. Built from the pointer alone, the string
    // would end at the first byte and merely repeat the empty case.
    const std::string binary(kBinaryBytes, sizeof kBinaryBytes - 1);
    // With "113=" in front, the line is four characters over kLanguagePackMaxLine.
    const std::string hugeLine = "[Strings]\n113=" + std::string(kLanguagePackMaxLine, 'x') + "\n";
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF",
        "# only comments\n; here\n",
        "113=no section\n[Strings\n113=unclosed section header\n",
        "[Strings]\n=no key\n113\n",
        "[Dialog]\n0=no dialog id\n[Menu -1]\n1=negative menu\n[Dialog 99999999999]\n0=too large\n",
        binary,
        hugeLine,  // the one entry sits on a line longer than any real one: skipped
        std::string(kLanguagePackMaxBytes + 1, '\n'),
    };
    for (const std::string& bytes : cases) {
        cLanguagePack pack;
        // Only the first 40 bytes are printed, as some cases are as long as the size limits.
        EXPECT_FALSE(pack.Parse(bytes)) << bytes.substr(0, 40);
    }

    // Bytes that are not UTF-8 still give a text, with the damage marked.
    cLanguagePack pack;
    ASSERT_TRUE(pack.Parse("[Strings]\n113=caf\xE9 \xC3\n"));
    EXPECT_EQ(U8(pack.String(113)), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    // A NUL byte ends a text; one that leaves nothing is no translation at all.
    static constexpr char kNuls[] = "[Strings]\n113=ab\0cd\n115=\0hidden\n";
    // Parsing again into the same pack replaces its contents: 113 becomes "ab", although within
    // one input the first duplicate would win.
    ASSERT_TRUE(pack.Parse(std::string(kNuls, sizeof kNuls - 1)));
    EXPECT_EQ(U8(pack.String(113)), "ab");
    EXPECT_EQ(pack.String(115), nullptr);
}

TEST_F(LanguageTest, SelectedPackTranslatesAndEnglishFillsTheGaps) {
    WritePack("French",
              "[Strings]\n113=Synchronisation r\xC3\xA9ussie\n[Menu 131]\n32782=&Quitter Corvane\n");
    WritePack("German", "[Strings]\n113=Synchronisation erfolgreich\n");
    LocaleScope scope(nullptr, nullptr, "fr_FR.UTF-8");
    // Debug mode and the log path are set before SelectLanguage, because the language lines
    // checked below are logged during that call.
    cConfig::Instance()->SetBool(u"DebugMode", kSectionCorvane, true);
    SetLogPath((world.Root() / "log.txt").string());

    ASSERT_TRUE(SelectLanguage(platform::FromUtf8(Folder().string())));
    EXPECT_EQ(Load(IDS_SYNC_SUCCESSFUL), u"Synchronisation r\u00e9ussie");
    EXPECT_EQ(Load(IDS_SYNCING_MUSIC), u"Syncing Music...");  // not in the pack: English
    EXPECT_EQ(U8(LanguageMenuText(131, 32782)), "&Quitter Corvane");
    EXPECT_EQ(LanguageName(), u"French");
    EXPECT_EQ(StoredLang(), u"(unset)");  // the locale's language is not the user's choice
    std::string log = TestWorld::ReadFile(world.Root() / "log.txt");
    EXPECT_NE(log.find("LaguageID: 0xC\r\nLaguage: French\r\n"), std::string::npos) << log;

    // The fixture does not reset the log path, so it is put back here; otherwise later tests would
    // go on logging into this test's folder.
    cConfig::Instance()->SetBool(u"DebugMode", kSectionCorvane, false);
    SetLogPath("log.txt");
}

TEST_F(LanguageTest, LangIsNeverStoredFromTheLocale) {
    cConfig::Instance()->SetString(u"Lang", kSectionCorvane, u"German");  // an earlier run's
    WritePack("Italian", "# nothing usable in here\n");
    struct Case {
        const char* lang;
        bool loads;
    };
    // False here means that no pack is in use, which is also the normal result for English. In
    // each case the built-in texts remain and the stored German is left alone.
    for (Case c : {Case{"es_ES.UTF-8", false},  // no Spanish pack in the folder
                   Case{"it_IT.UTF-8", false},  // a pack without a single entry
                   Case{"en_US.UTF-8", false}}) {
        LocaleScope scope(nullptr, nullptr, c.lang);
        EXPECT_EQ(SelectLanguage(platform::FromUtf8(Folder().string())), c.loads) << c.lang;
        EXPECT_EQ(StoredLang(), u"German") << c.lang;
        EXPECT_EQ(LanguageName(), u"") << c.lang;
        EXPECT_EQ(Load(IDS_SYNC_SUCCESSFUL), u"Sync Successful") << c.lang;
    }
}

TEST_F(LanguageTest, FailedLoadKeepsThePackAndReplacedTextsStayValid) {
    WritePack("A", "[Strings]\n113=first\n");
    WritePack("B", "[Strings]\n113=second\n");
    // The two lines before the filler take 19 bytes, so the file exceeds the limit by that much,
    // even though it starts with a usable entry.
    TestWorld::WriteFile(Folder() / "Lang" / "Huge.lang",
                         "[Strings]\n113=huge\n" + std::string(kLanguagePackMaxBytes, '#'));
    const std::string lang = (Folder() / "Lang").string();

    ASSERT_TRUE(LoadLanguagePack(lang + "/A.lang"));
    const char16_t* held = LanguageString(113);  // as a thread in the middle of LoadString would
    // The empty suffix passes the Lang folder itself, a path that exists but is not a file.
    for (const char* bad : {"/Missing.lang", "/Huge.lang", ""})
        EXPECT_FALSE(LoadLanguagePack(lang + bad)) << bad;
    EXPECT_EQ(U8(LanguageString(113)), "first");

    ASSERT_TRUE(LoadLanguagePack(lang + "/B.lang"));
    EXPECT_EQ(U8(LanguageString(113)), "second");
    EXPECT_EQ(U8(held), "first");  // the replaced pack is still alive

    // Unloading makes lookups return null, and LoadString then falls back to the built-in English.
    // The held pointer is not read after this point.
    UnloadLanguagePack();
    EXPECT_EQ(LanguageString(113), nullptr);
    EXPECT_EQ(Load(IDS_SYNC_SUCCESSFUL), u"Sync Successful");
}

// The command-line tool makes the same choice at start-up, from the packs installed beside it.
TEST_F(LanguageTest, CommandLineToolSpeaksTheUsersLanguage) {
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string cli = std::string(bin) + "/corvane-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    struct Case {
        const char* lang;
        // The French text is written as two adjacent literals because a hex escape takes every hex
        // digit that follows: "\xA9e" would be read as one escape.
        const char* expected;
        const char16_t* stored;
    };
    // The locale's language is spoken but not stored: Lang is the user's own choice.
    for (Case c : {Case{"fr_FR.UTF-8",
                        "Aucune PSP connect\xC3\xA9"
                        "e",
                        u"(unset)"},
                   Case{"de_DE.UTF-8", "Keine PSP angeschlossen", u"(unset)"},
                   Case{"C", "No PSP Connected", u"(unset)"}}) {
        // Must be in place before popen, as the child process takes its environment from this one.
        LocaleScope scope(nullptr, nullptr, c.lang);
        std::string output;
        // popen captures standard output only, so 2>&1 brings in messages written to standard
        // error. If the start fails, output stays empty and the search below reports it.
        if (FILE* pipe = popen((cli + " status 2>&1").c_str(), "r")) {
            char chunk[4096];
            while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
            // pclose waits for the tool to end, so the stored setting is read after anything the
            // tool could have written.
            pclose(pipe);
        }
        EXPECT_NE(output.find(c.expected), std::string::npos) << c.lang << ":\n" << output;
        EXPECT_EQ(StoredLang(), c.stored) << c.lang;
    }
}

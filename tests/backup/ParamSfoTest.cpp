/*
 * Feeds SFO files built in memory, or written once to disk, to cParamSfo and compares the four
 * texts it keeps: title, save title, save directory and save detail. Each test builds a
 * well-formed file with MakeSfo or SaveSfo, then damages single fields with PutLe or by cutting
 * the string short. Two outcomes are told apart: a file without a usable header is refused as a
 * whole, while a bad entry costs just its own text. The getters return UTF-16, so U8 turns their
 * results into UTF-8 before they are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/ParamSfo.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"

using namespace media;

namespace fs = std::filesystem;
using sfo::MakeSfo;
using sfo::PutLe;
using testsupport::TestWorld;

namespace {

std::string U8(const char16_t* t) {
    return platform::ToUtf8(t);
}

// Takes the bytes by value because ReadBytes gets a non-const pointer, so the caller's string
// stays as it was. The copy is gone once the call ends, and the getters are used after that.
bool ReadText(std::string bytes, cParamSfo& sfo) {
    return sfo.ReadBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(ParamSfoTest, ReadsTheFourTextsFromAFile) {
    TestWorld world;
    fs::path file = world.Root() / "PARAM.SFO";
    TestWorld::WriteFile(file, sfo::SaveSfo("Game \xC3\xA9", "ULUS10001", "Line one\r\nLine two", "Slot 1"));
    cParamSfo sfo;
    ASSERT_TRUE(sfo.Read(platform::FromUtf8(file.string()).c_str()));
    EXPECT_EQ(U8(sfo.GetTitle()), "Game \xC3\xA9");
    EXPECT_EQ(U8(sfo.GetSaveTitle()), "Slot 1");
    EXPECT_EQ(U8(sfo.GetSaveDirectory()), "ULUS10001");
    EXPECT_EQ(U8(sfo.GetSaveDetail()), "Line one\r\nLine two");

    // A later failed read leaves the texts alone.
    EXPECT_FALSE(sfo.Read(platform::FromUtf8((world.Root() / "missing").string()).c_str()));
    EXPECT_FALSE(sfo.Read(platform::FromUtf8(world.Root().string()).c_str()));  // a folder
    EXPECT_EQ(U8(sfo.GetSaveDirectory()), "ULUS10001");
}

TEST(ParamSfoTest, ValuesAreCutAtTheirStatedLength) {
    cParamSfo sfo;
    // The reader drops the last byte that the length counts, taking it for the closing zero.
    // "Whole" is counted with its zero and would lose nothing, while "Cut!" is counted as 4 bytes
    // without one and comes back as "Cut". TITLE stands twice, so the later entry replaces the
    // earlier; "title" in small letters is another key.
    ASSERT_TRUE(ReadText(MakeSfo({{"TITLE", "Whole", 0x02, 1},           // length counts the zero
                                  {"SAVEDATA_TITLE", "Cut!", 0x02, 0},   // last counted byte is text
                                  {"SAVEDATA_DIRECTORY", "X", 0x00, 1},  // unterminated: skipped
                                  {"SAVEDATA_DETAIL", "1234", 0x04, 0},  // integer: skipped
                                  {"title", "case counts", 0x02, 1},
                                  {"TITLE", "Later wins", 0x02, 1}}),
                         sfo));
    EXPECT_EQ(U8(sfo.GetTitle()), "Later wins");
    EXPECT_EQ(U8(sfo.GetSaveTitle()), "Cut");
    EXPECT_EQ(U8(sfo.GetSaveDirectory()), "");
    EXPECT_EQ(U8(sfo.GetSaveDetail()), "");
}

TEST(ParamSfoTest, FilesThatAreNoParamSfoAreRefused) {
    std::string good = MakeSfo({{"TITLE", "T"}});
    std::string badSignature = good;
    badSignature[1] = 'X';
    // The header is 20 bytes long, so 19 bytes of a good file are one too few even with the right
    // signature. The explicit lengths 3 and 4 keep the leading zero byte in the string, which a
    // plain literal would end at.
    const std::string cases[] = {"", std::string("\0PS", 3), std::string("\0PSF", 4), good.substr(0, 19),
                                 badSignature};
    for (const std::string& bytes : cases) {
        cParamSfo sfo;
        EXPECT_FALSE(ReadText(bytes, sfo)) << bytes.size();
    }
    // A header with no entries is still a valid file: it is accepted and gives no texts.
    cParamSfo empty;
    EXPECT_TRUE(ReadText(MakeSfo({}), empty));
}

// Offsets, lengths and counts that point outside the file: the entry is skipped, the rest is
// still read. Each case damages the first of two entries.
TEST(ParamSfoTest, EntriesPointingOutsideTheFileAreSkipped) {
    // The first index entry starts at byte 20, right after the header. Its key offset is at 20 (2
    // bytes), its value length at 24 and its value offset at 32 (4 bytes each), which are the
    // positions the cases overwrite.
    const std::string base = MakeSfo({{"SAVEDATA_TITLE", "first"}, {"TITLE", "second"}});
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    } cases[] = {
        {"key offset past the end", 20, 0xFFFF, 2},
        {"value offset past the end", 32, 0xFFFFFFF0u, 4},
        {"length past the end", 24, 0x7FFFFFFF, 4},
        {"length wrapping around", 24, 0xFFFFFFFFu, 4},
        {"length zero", 24, 0, 4},
    };
    for (const Case& c : cases) {
        std::string bytes = base;
        PutLe(bytes, c.at, c.value, c.width);
        cParamSfo sfo;
        ASSERT_TRUE(ReadText(bytes, sfo)) << c.what;
        EXPECT_EQ(U8(sfo.GetSaveTitle()), "") << c.what;
        // The second entry must survive the damage to the first, so a reader that stops at the
        // first bad entry fails here.
        EXPECT_EQ(U8(sfo.GetTitle()), "second") << c.what;
    }
    // Tables that begin past the end, a count far beyond the index, a key without its zero.
    for (auto [at, value] :
         {std::pair<size_t, uint32_t>{8, 0xFFFFFFF0u}, {12, 0xFFFFFFF0u}, {16, 0xFFFFFFFFu}}) {
        // Offset 8 holds the start of the key table, 12 the start of the value table and 16 the
        // number of entries. The read has to stay inside the file and still report success; the
        // texts are not checked.
        std::string bytes = base;
        PutLe(bytes, at, value, 4);
        cParamSfo sfo;
        EXPECT_TRUE(ReadText(bytes, sfo)) << at;
    }
    std::string unterminatedKey = MakeSfo({{"TITLE", ""}});
    // 20 bytes of header, 16 for the one entry and 3 of the key make 39 bytes, so the file ends
    // after "TIT" and a search for the key's zero has to stop at the end of the file.
    unterminatedKey.resize(20 + 16 + 3);  // the file ends inside the key
    cParamSfo sfo;
    EXPECT_TRUE(ReadText(unterminatedKey, sfo));
    EXPECT_EQ(U8(sfo.GetTitle()), "");
}

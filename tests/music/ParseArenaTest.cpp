// The parser's arena: a reader's document lives in blocks of its own, and they go back to the
// system when the reader goes, whichever thread reads and whichever frees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "core/Config.h"
#include "media/ITunesLibrary.h"
#include "media/ParseArena.h"
#include "media/Track.h"
#include "tests/music/LibraryXml.h"
#include "tests/support/TestWorld.h"

using namespace musictest;
using namespace syncing;
using namespace media;
using testsupport::TestWorld;

namespace {

std::string BigLibrary(int tracks) {
    std::string songs;
    for (int id = 1; id <= tracks; ++id)
        songs += Song(id, "Song " + std::to_string(id), std::to_string(id) + ".mp3");
    return Library(songs, Playlist("Library", {1, 2, 3}, "<key>Master</key><true/>") + Playlist("Mix", {2}));
}

std::vector<std::u16string> Names(cITunesLibrary& library) {
    core::cLinkList list(true);
    library.GetPlaylists(list);
    std::vector<std::u16string> names;
    for (auto* playlist : core::Each<cPlaylist>(list)) names.emplace_back(playlist->Name().View());
    return names;
}

const std::vector<std::u16string> kNames = {u"Library", u"Mix"};

class ParseArenaTest : public ::testing::Test {
protected:
    void SetUp() override { core::cConfig::Instance()->Reload(); }
    TestWorld m_world;
};

TEST_F(ParseArenaTest, AReaderGivesBackEveryBlockWhenItGoes) {
    const size_t before = cParseArena::TotalMappedBytes();
    // Large enough for several ordinary blocks, and for a copy of the bytes that needs a block
    // of its own.
    const std::string xml = BigLibrary(30000);
    ASSERT_GT(xml.size(), size_t{8} << 20);
    const auto path = m_world.Root() / "library.xml";
    TestWorld::WriteFile(path, xml);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            cITunesLibrary library(path.u16string());
            ASSERT_TRUE(library.IsLoaded());
            EXPECT_GE(library.Arena().Blocks(), 1u);
            EXPECT_GT(library.Arena().LiveAllocations(), 0u);
            EXPECT_EQ(cParseArena::TotalMappedBytes(), before + library.Arena().MappedBytes());
            EXPECT_EQ(Names(library), kNames);
            EXPECT_NE(library.FindTrack("29999"), nullptr);
        }
        EXPECT_EQ(cParseArena::TotalMappedBytes(), before);
        {
            cITunesLibrary copied(xml.data(), xml.size());
            ASSERT_TRUE(copied.IsLoaded());
            EXPECT_GT(copied.Arena().MappedBytes(), xml.size());  // the copy lives there too
            EXPECT_GT(copied.Arena().Blocks(), 1u);
            EXPECT_EQ(Names(copied), kNames);
        }
        EXPECT_EQ(cParseArena::TotalMappedBytes(), before);
        {
            // A comment in the Tracks dict: the whole file is parsed, a node for everything.
            std::string commented = xml;
            commented.insert(commented.find("<key>1</key>"), "<!-- -->");
            cITunesLibrary whole(commented.data(), commented.size());
            ASSERT_TRUE(whole.IsLoaded());
            EXPECT_GT(whole.Arena().MappedBytes(), 2 * xml.size());
            EXPECT_EQ(Names(whole), kNames);
            EXPECT_NE(whole.FindTrack("29999"), nullptr);
        }
        EXPECT_EQ(cParseArena::TotalMappedBytes(), before);
    }

    // A parse that fails half-way frees what it had built.
    const std::string broken = xml.substr(0, xml.size() / 2);
    cITunesLibrary failed(broken.data(), broken.size());
    EXPECT_FALSE(failed.IsLoaded());
    EXPECT_EQ(failed.Arena().LiveAllocations(), 0u);
    EXPECT_EQ(failed.Arena().Blocks(), 0u);
}

TEST_F(ParseArenaTest, ReadersOnTwoThreadsAtOnceKeepToTheirOwnArenas) {
    const size_t before = cParseArena::TotalMappedBytes();
    const std::string xml = BigLibrary(3000);
    const auto path = m_world.Root() / "library.xml";
    TestWorld::WriteFile(path, xml);

    // The sync thread and the Music page's loader may read at the same time.
    std::vector<std::u16string> seen[2][5];
    std::thread readers[2];
    for (int t = 0; t < 2; ++t) {
        readers[t] = std::thread([&, t] {
            for (auto& names : seen[t]) {
                cITunesLibrary library(path.u16string());
                names = Names(library);
            }
        });
    }
    for (auto& reader : readers) reader.join();
    for (auto& thread : seen)
        for (auto& names : thread) EXPECT_EQ(names, kNames);
    EXPECT_EQ(cParseArena::TotalMappedBytes(), before);
}

TEST_F(ParseArenaTest, ScopesDecideWhereAllocationsGoAndFreesFindTheirBlock) {
    const char* xml = "<plist><dict><key>a</key><string>b</string></dict></plist>";
    cParseArena outer, inner;
    {
        // Outside any scope the parser uses the ordinary heap.
        pugi::xml_document plain;
        ASSERT_TRUE(plain.load_string(xml));
        EXPECT_EQ(outer.LiveAllocations(), 0u);

        auto document = std::make_unique<pugi::xml_document>();
        {
            cParseArena::cScope scope(outer);
            {
                cParseArena::cScope nested(inner);
                pugi::xml_document other;
                ASSERT_TRUE(other.load_string(xml));
                EXPECT_GT(inner.LiveAllocations(), 0u);  // the copy of the text and a page
                EXPECT_EQ(outer.LiveAllocations(), 0u);
            }
            EXPECT_EQ(inner.LiveAllocations(), 0u);
            EXPECT_EQ(inner.Blocks(), 0u);  // an empty block goes at once
            ASSERT_TRUE(document->load_string(xml));
        }
        EXPECT_GT(outer.LiveAllocations(), 0u);
        EXPECT_EQ(outer.Blocks(), 1u);
        // Freed on another thread, which has no scope of its own.
        std::thread([&] { document.reset(); }).join();
        EXPECT_EQ(outer.LiveAllocations(), 0u);
        EXPECT_EQ(outer.Blocks(), 0u);
        EXPECT_EQ(outer.MappedBytes(), 0u);
    }
}

}  // namespace

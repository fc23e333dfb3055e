// Rhythmbox's playlists.xml and rhythmdb.xml, written here as the player writes them: what each
// kind of playlist and entry gives, and what missing or damaged files give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Log.h"
#include "media/PlayerLibraries.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/TestWorld.h"

using media::cSourceRead;
using testsupport::TestWorld;
namespace fs = std::filesystem;

namespace {

// One <location> of the static playlist "Mix". Tags come from the library's entry of the same
// file, however either location escapes it; title null: no tags.
struct EntryCase {
    // Shown by SCOPED_TRACE, so a failed check inside the loop names its entry.
    const char* what;
    const char* location;  // as written in playlists.xml (XML-escaped)
    const char* path;      // what the reader gives; null when the entry is left out
    const char* title;
    const char* artist;
    const char* album;
    // 0 when the library has no number for the song, or one that is not wholly a number, such as
    // "2x".
    int track;
};

// Rows that give a track stand in playlist order, since the test walks them and the tracks side by
// side. The second row is the one for escaping: its %26 here and the &amp; in kLibrary both come
// down to /music/a&b.mp3, so the match has to be made on the decoded path.
const EntryCase kEntries[] = {
    {"library song, escaped UTF-8 and a space", "file:///music/B%C3%A4nd%20X/02%20%C3%89t%C3%A9.mp3",
     "/music/Bänd X/02 Été.mp3", "Été", "Bänd X", "Alb & Co", 2},
    {"library song, escaped differently in the library", "file:///music/a%26b.mp3", "/music/a&b.mp3", "A&B",
     "", "", 0},
    {"file outside the library", "file:///home/u/loose%20one.ogg", "/home/u/loose one.ogg", nullptr, nullptr,
     nullptr, 0},
    {"file://localhost form", "file://localhost/music/local.flac", "/music/local.flac", "Local", "L", "LA",
     11},
    {"radio stream", "http://radio.example:8000/live?x=1&amp;y=2", nullptr, nullptr, nullptr, nullptr, 0},
    {"podcast episode on the web", "https://pod.example/ep1.mp3", nullptr, nullptr, nullptr, nullptr, 0},
    {"another host's file", "file://nas/music/x.mp3", nullptr, nullptr, nullptr, nullptr, 0},
    {"library song with a broken track number", "file:///music/odd.mp3", "/music/odd.mp3", "Odd", "", "", 0},
};
// The radio stream, the podcast episode and the other host's file: the rows whose path is null. A
// new row without a path must be counted here too.
constexpr uint32_t kMixSkipped = 3;

// The radio and podcast entries repeat the addresses of two rows of kEntries, so being known to
// the library does not turn a web address into a track. The file loose one.ogg has no entry here,
// and so no tags.
constexpr const char* kLibrary = R"(<?xml version="1.0" standalone="yes"?>
<rhythmdb version="2.0">
  <entry type="song">
    <title>Été</title><genre>Pop</genre><artist>Bänd X</artist><album>Alb &amp; Co</album>
    <track-number>2</track-number><duration>200</duration>
    <location>file:///music/B%C3%A4nd%20X/02%20%C3%89t%C3%A9.mp3</location><mtime>1</mtime>
  </entry>
  <entry type="song"><title>A&amp;B</title><location>file:///music/a&amp;b.mp3</location></entry>
  <entry type="song">
    <title>Local</title><artist>L</artist><album>LA</album><track-number>11</track-number>
    <location>file:///music/local.flac</location>
  </entry>
  <entry type="song"><title>Odd</title><track-number>2x</track-number><location>file:///music/odd.mp3</location></entry>
  <entry type="iradio"><title>Radio</title><location>http://radio.example:8000/live?x=1&amp;y=2</location></entry>
  <entry type="podcast-post"><title>Ep 1</title><location>https://pod.example/ep1.mp3</location></entry>
</rhythmdb>
)";

// Five playlists in a fixed order: automatic, queue, nameless, "Mix" and one with neither type nor
// songs. The second and third are dropped by the reader, so "Mix" is found at index 1 and "Old &
// Empty" at index 2; the tests rely on those places.
std::string Playlists() {
    std::string xml = R"(<?xml version="1.0"?>
<rhythmdb-playlists>
  <playlist name="My Top Rated" show-browser="false" browser-position="180" search-type="search-match" type="automatic" sort-key="Rating" sort-direction="1">
    <conjunction><subquery><conjunction><equals prop="type">song</equals></conjunction></subquery>
    <greater prop="rating">4</greater></conjunction>
  </playlist>
  <playlist name="Play Queue" show-browser="false" browser-position="180" search-type="search-match" type="queue">
    <location>file:///music/queued.mp3</location>
  </playlist>
  <playlist name="" show-browser="false" type="static"><location>file:///music/a.mp3</location></playlist>
  <playlist name="Mix" show-browser="false" browser-position="180" search-type="search-match" type="static">
)";
    // Locations go in as they stand, because kEntries holds them XML-escaped already; escaping
    // again would turn &amp; into &amp;amp;.
    for (const EntryCase& c : kEntries) xml += std::string("    <location>") + c.location + "</location>\n";
    xml += R"(  </playlist>
  <playlist name="Old &amp; Empty"/>
</rhythmdb-playlists>
)";
    return xml;
}

// Null becomes an empty text, so a row without tags compares equal to a track whose tags are
// empty.
std::u16string U16(const char* text) {
    return platform::FromUtf8(text ? text : "");
}

class RhythmboxTest : public ::testing::Test {
protected:
    // What the reader logs goes into the world.
    RhythmboxTest() : m_oldLog(core::LogPath()) { core::SetLogPath(Log().string()); }
    // The log path outlives a single test, so it is put back for whichever test runs next in this
    // process.
    ~RhythmboxTest() override { core::SetLogPath(m_oldLog); }
    fs::path Log() const { return world.Root() / "log.txt"; }
    fs::path Folder() const { return world.Home() / ".local/share/rhythmbox"; }
    cSourceRead Read() const { return media::ReadRhythmbox(Folder().string()); }

    // A member, so it is built before the constructor's body asks Log() for a path, and destroyed
    // only after the destructor's body has put the old path back.
    TestWorld world;
    std::string m_oldLog;
};

TEST_F(RhythmboxTest, StaticAndAutomaticPlaylistsWithTheLibrarysTags) {
    TestWorld::WriteFile(Folder() / "playlists.xml", Playlists());
    TestWorld::WriteFile(Folder() / "rhythmdb.xml", kLibrary);
    cSourceRead read = Read();
    ASSERT_TRUE(read.read);
    EXPECT_TRUE(read.why.empty());
    EXPECT_EQ(read.path, (Folder() / "playlists.xml").string());

    // The queue and the playlist without a name are left out; one without a type is a list of
    // songs.
    ASSERT_EQ(read.playlists.size(), 3u);
    // An automatic playlist is still listed, with the reason it cannot be synced, but its search
    // is not carried out: it has no tracks.
    const media::cSourcePlaylist& automatic = read.playlists[0];
    EXPECT_EQ(automatic.name, u"My Top Rated");
    EXPECT_FALSE(automatic.syncable);
    EXPECT_EQ(automatic.reason, resources::FindString(IDS_AUTOMATIC_PLAYLIST_NOT_SYNCABLE));
    EXPECT_TRUE(automatic.tracks.empty());
    EXPECT_EQ(read.playlists[2].name, u"Old & Empty");
    EXPECT_TRUE(read.playlists[2].syncable);

    const media::cSourcePlaylist& mix = read.playlists[1];
    EXPECT_EQ(mix.name, u"Mix");
    EXPECT_TRUE(mix.syncable);
    EXPECT_EQ(mix.skipped, kMixSkipped);
    // Counts the tracks matched so far, not the rows. Rows 4 to 6 (from 0) are left out, so row 7,
    // odd.mp3, is compared with track 4.
    size_t next = 0;
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        if (c.path == nullptr) continue;
        // Ends the test before a missing track would be read past the end of the list.
        ASSERT_LT(next, mix.tracks.size());
        const media::cSourceTrack& track = mix.tracks[next++];
        EXPECT_EQ(track.path, c.path);
        EXPECT_EQ(track.title, U16(c.title));
        EXPECT_EQ(track.artist, U16(c.artist));
        EXPECT_EQ(track.album, U16(c.album));
        EXPECT_EQ(track.trackNumber, c.track);
    }
    // Catches tracks beyond the expected ones, which the loop itself would not notice.
    EXPECT_EQ(next, mix.tracks.size());
}

TEST_F(RhythmboxTest, WithoutAUsableLibraryThePlaylistsStayUntagged) {
    TestWorld::WriteFile(Folder() / "playlists.xml", Playlists());
    // In turn: no library file, one that breaks off inside its first title, and well-formed XML
    // with another root element.
    for (const char* library :
         {"", "<rhythmdb version=\"2.0\"><entry type=\"song\"><title>Été", "<other/>"}) {
        SCOPED_TRACE(library);
        // Clears what the round before left; removing a file that is not there is no error.
        fs::remove(Folder() / "rhythmdb.xml");
        if (*library) TestWorld::WriteFile(Folder() / "rhythmdb.xml", library);
        cSourceRead read = Read();
        ASSERT_TRUE(read.read);
        ASSERT_EQ(read.playlists.size(), 3u);
        // Eight entries less the three skipped: which entries are kept does not depend on the
        // library.
        ASSERT_EQ(read.playlists[1].tracks.size(), 5u);
        EXPECT_EQ(read.playlists[1].tracks[0].path, "/music/Bänd X/02 Été.mp3");
        for (const media::cSourceTrack& track : read.playlists[1].tracks) {
            EXPECT_TRUE(track.title.empty());
            EXPECT_EQ(track.trackNumber, 0);
        }
    }
}

TEST_F(RhythmboxTest, MissingDamagedAndForeignPlaylistFiles) {
    // Nothing has been written yet. An absent player gives no reason, unlike the files below,
    // which each give one.
    cSourceRead read = Read();  // no Rhythmbox at all
    EXPECT_FALSE(read.read);
    EXPECT_TRUE(read.why.empty());

    const std::string whole = Playlists();
    const struct {
        const char* what;
        // Carries its own length because the binary case begins with a zero byte: a plain C string
        // would end there, so its 10 bytes are counted out.
        std::string bytes;
        unsigned why;
    } kCases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), IDS_SOURCE_DAMAGED},
        {"not XML", std::string("\x00\x01\x02 binary", 10), IDS_SOURCE_DAMAGED},
        {"another program's XML",
         "<?xml version=\"1.0\"?><playlist><location>file:///a.mp3</location></playlist>",
         IDS_SOURCE_UNKNOWN_FORMAT},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TestWorld::WriteFile(Folder() / "playlists.xml", c.bytes);
        read = Read();
        EXPECT_FALSE(read.read);
        EXPECT_EQ(read.why, resources::FindString(c.why));
        // Matters most for the file cut in half: "My Top Rated" stands complete before the cut,
        // yet is not handed out.
        EXPECT_TRUE(read.playlists.empty());
    }
    EXPECT_NE(TestWorld::ReadFile(Log()).find("Rhythmbox library not read: " +
                                              (Folder() / "playlists.xml").string()),
              std::string::npos);

    // The file has to go first, as a folder cannot be created under a name that a file holds.
    fs::remove(Folder() / "playlists.xml");
    fs::create_directories(Folder() / "playlists.xml");
    read = Read();
    EXPECT_FALSE(read.read);
    // A folder in the file's place is reported, not taken for a missing player.
    EXPECT_EQ(read.why, resources::FindString(IDS_SOURCE_UNKNOWN_FORMAT));
}

// A name or tag far longer than any real one is cut, and never inside a character.
TEST_F(RhythmboxTest, AnOverlongNameIsCutAtACharacter) {
    std::string euros;
    for (int i = 0; i < 400; ++i) euros += "\u20AC";  // three bytes each: 1024 falls inside one
    TestWorld::WriteFile(Folder() / "playlists.xml", "<rhythmdb-playlists><playlist name=\"" + euros +
                                                         "\" type=\"static\"/></rhythmdb-playlists>");
    cSourceRead read = Read();
    ASSERT_EQ(read.playlists.size(), 1u);
    // 341 characters take 1023 bytes; one more would need 1026 and pass 1024. Each euro sign is a
    // single UTF-16 unit, so the length here is also 341.
    EXPECT_EQ(read.playlists[0].name, std::u16string(341, u'\u20AC'));
}

}  // namespace

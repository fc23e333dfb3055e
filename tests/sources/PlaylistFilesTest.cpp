// Playlist files: each format's entries, what is left out, damaged files, and where they are found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/PlaylistFiles.h"
#include "platform/Text.h"
#include "tests/sources/SourcesFixture.h"

using namespace media;
using namespace sourcestest;

namespace {

class PlaylistFilesTest : public SourcesFixture {
protected:
    cSourcePlaylist Read(const std::string& name, const std::string& bytes) {
        fs::path path = Music() / "lists" / name;
        TestWorld::WriteFile(path, bytes);
        ePlaylistFormat format;
        EXPECT_TRUE(PlaylistFormatOf(name, format)) << name;
        return ReadPlaylistFile(path.string(), format);
    }
    std::vector<std::string> Paths(const cSourcePlaylist& playlist) {
        std::vector<std::string> paths;
        for (const cSourceTrack& t : playlist.tracks) paths.push_back(t.path);
        return paths;
    }
};

// Every format resolves the same kinds of entry: relative to its own folder, absolute, and file
// URIs with escapes; URLs and files that are not there are left out and counted.
TEST_F(PlaylistFilesTest, EachFormatResolvesItsEntriesAndCountsWhatItLeavesOut) {
    const fs::path lists = Music() / "lists";
    const std::string near = Song(lists / "near.mp3").string();
    const std::string up = Song(Music() / "up one.mp3").string();
    const std::string accented = Song(Music() / "Café & Co" / "été #1.mp3").string();
    const std::string accentedUri =
        "file://" + (Music() / "Caf%C3%A9%20%26%20Co" / "%C3%A9t%C3%A9%20%231.mp3").string();

    struct Case {
        const char* file;
        std::string bytes;
        std::vector<std::string> paths;
        uint32_t skipped;
    };
    const Case cases[] = {
        {"a.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:12,Near Song\r\nnear.mp3\r\n../up one.mp3\r\n" + accentedUri +
             "\r\nhttp://radio.example/stream.mp3\r\n# a comment\r\nmissing.mp3\r\n\r\n" + near + "\r\n",
         {near, lists.string() + "/../up one.mp3", accented, near},
         2},
        {"b.pls",
         "[playlist]\nNumberOfEntries=4\nFile2=../up one.mp3\nTitle2=Up\nFile1=near.mp3\nFile3=" +
             accentedUri + "\nFile4=https://example.org/x.mp3\nFile10=gone.mp3\nVersion=2\n",
         {near, lists.string() + "/../up one.mp3", accented},
         2},
        {"c.xspf",
         "<?xml version=\"1.0\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
         "<track><location>near.mp3</location></track>"
         "<track><location>http://example.org/a.mp3</location></track>"
         "<track><location>gone.mp3</location><location>../up%20one.mp3</location></track>"
         "<track><location>" +
             accentedUri +
             "</location></track>"
             "<track><location>file://otherhost/x.mp3</location></track>"
             "<track><title>no location</title></track>"
             "</trackList></playlist>",
         {near, lists.string() + "/../up one.mp3", accented},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cSourcePlaylist playlist = Read(c.file, c.bytes);
        EXPECT_TRUE(playlist.syncable) << platform::ToUtf8(playlist.reason);
        EXPECT_EQ(playlist.name, platform::FromUtf8(std::string(c.file).substr(0, 1)));
        EXPECT_EQ(Paths(playlist), c.paths);
        EXPECT_EQ(playlist.skipped, c.skipped);
        EXPECT_NE(LogText().find(std::string(c.file) + ": " + std::to_string(c.skipped) +
                                 " of its entries left out"),
                  std::string::npos)
            << LogText();
    }
}

TEST_F(PlaylistFilesTest, TitlesAndTagsComeFromTheirLines) {
    const fs::path lists = Music() / "lists";
    Song(lists / "a.mp3");
    Song(lists / "b.mp3");
    cSourcePlaylist m3u = Read("t.m3u8", "#EXTM3U\n#EXTINF:-1 tvg-id=\"x\",Band - Song\na.mp3\nb.mp3\n");
    ASSERT_EQ(m3u.tracks.size(), 2u);
    EXPECT_EQ(m3u.tracks[0].fallbackTitle, u"Band - Song");
    EXPECT_EQ(m3u.tracks[1].fallbackTitle, u"");  // the line applies to the next entry only
    EXPECT_EQ(m3u.tracks[0].title, u"");          // the file's own tag comes first, later

    cSourcePlaylist pls = Read("t.pls", "[Playlist]\nfile1=a.mp3\ntitle1=First\n");
    ASSERT_EQ(pls.tracks.size(), 1u);
    EXPECT_EQ(pls.tracks[0].fallbackTitle, u"First");

    cSourcePlaylist xspf = Read("t.xspf",
                                "<playlist><trackList><track><location>a.mp3</location><title>T</title>"
                                "<creator>C</creator><album>A</album><trackNum>7</trackNum></track>"
                                "<track><location>b.mp3</location><trackNum>x9</trackNum></track>"
                                "</trackList></playlist>");
    ASSERT_EQ(xspf.tracks.size(), 2u);
    EXPECT_EQ(xspf.tracks[0].title, u"T");
    EXPECT_EQ(xspf.tracks[0].artist, u"C");
    EXPECT_EQ(xspf.tracks[0].album, u"A");
    EXPECT_EQ(xspf.tracks[0].trackNumber, 7);
    EXPECT_EQ(xspf.tracks[1].trackNumber, 0);
}

// An .m3u that is not UTF-8 is in an older player's code page: its names are read as Latin-1.
TEST_F(PlaylistFilesTest, AnM3uInLatin1FindsItsFiles) {
    const std::string song = Song(Music() / "lists" / "Caf\xC3\xA9.mp3").string();
    cSourcePlaylist playlist = Read("old.m3u", "#EXTINF:1,Caf\xE9\nCaf\xE9.mp3\n");
    EXPECT_EQ(Paths(playlist), std::vector<std::string>{song});
    ASSERT_EQ(playlist.tracks.size(), 1u);
    EXPECT_EQ(playlist.tracks[0].fallbackTitle, u"Caf\u00E9");
}

// A damaged file is listed as not syncable with the reason and a line in the log; the other
// playlists of the folder are read as ever.
TEST_F(PlaylistFilesTest, DamagedFilesAreNamedAndLoseNothingElse) {
    Song(Music() / "a.mp3");
    TestWorld::WriteFile(Music() / "Good.m3u8", "a.mp3\n");
    TestWorld::WriteFile(Music() / "Broken.xspf", "<playlist><trackList><track><location>a.mp3</location>");
    TestWorld::WriteFile(Music() / "Other.xspf", "<rss><channel/></rss>");
    TestWorld::WriteFile(Music() / "NoSection.pls", "File1=a.mp3\n");
    TestWorld::WriteFile(Music() / "Binary.m3u", std::string("a.mp3\n\0\x01\x02", 9));
    fs::create_directories(Music() / "Folder.m3u");  // a folder with a playlist's name is no playlist
    cSeenFiles seen;
    cSourceRead read = ReadPlaylistFiles(Music().string(), seen);
    ASSERT_TRUE(read.read);
    struct Want {
        const char16_t* name;
        bool syncable;
        size_t tracks;
    };
    const Want want[] = {
        {u"Binary", false, 0},    {u"Broken", false, 0}, {u"Good", true, 1},
        {u"NoSection", false, 0}, {u"Other", false, 0},
    };
    ASSERT_EQ(read.playlists.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const cSourcePlaylist& p = read.playlists[i];
        EXPECT_EQ(p.name, want[i].name);
        EXPECT_EQ(p.syncable, want[i].syncable);
        EXPECT_EQ(p.tracks.size(), want[i].tracks);
        EXPECT_EQ(p.reason.empty(), want[i].syncable);
        if (!want[i].syncable) {
            EXPECT_NE(LogText().find(platform::ToUtf8(p.name) + "."), std::string::npos) << LogText();
        }
    }
    EXPECT_NE(LogText().find("Broken.xspf is damaged: The playlist file is not valid XSPF."),
              std::string::npos)
        << LogText();
    EXPECT_NE(LogText().find("NoSection.pls is damaged: The playlist file has no [playlist] section."),
              std::string::npos);
    EXPECT_NE(LogText().find("Binary.m3u is damaged: The playlist file is not text."), std::string::npos);
}

// Two folder levels below a searched folder, hidden folders left out, and a file reached from
// two searched folders (or through a link) listed once.
TEST_F(PlaylistFilesTest, FilesAreFoundTwoLevelsDownOnce) {
    for (const char* path : {"top.m3u", "one/level1.m3u8", "one/two/level2.PLS", "one/two/three/level3.m3u",
                             ".hidden/secret.m3u", "one/notes.txt"})
        TestWorld::WriteFile(Music() / path, "");
    fs::create_symlink(Music(), Music() / "one" / "loop");
    fs::create_symlink(Music() / "top.m3u", Music() / "one" / "again.m3u");
    cSeenFiles seen;
    cSourceRead read = ReadPlaylistFiles(Music().string(), seen);
    std::vector<std::u16string> names;
    for (const cSourcePlaylist& p : read.playlists) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"level1", u"level2", u"top"}));

    // From a folder further down, the levels count from there; what was read is not read again.
    cSourceRead inner = ReadPlaylistFiles((Music() / "one").string(), seen);
    EXPECT_TRUE(inner.read);
    ASSERT_EQ(inner.playlists.size(), 1u);
    EXPECT_EQ(inner.playlists[0].name, u"level3");

    cSourceRead none = ReadPlaylistFiles((Music() / "nowhere").string(), seen);
    EXPECT_FALSE(none.read);
    EXPECT_TRUE(none.why.empty());
}

}  // namespace

// The source registry: music folders, the names two sources share, tags from the files, and the
// music module taking its tracks from the chosen playlists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LinkList.h"
#include "core/Settings.h"
#include "media/Music.h"
#include "media/MusicSources.h"
#include "media/Tags.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/music/LibraryXml.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/ModuleRun.h"

using namespace media;
using namespace sourcestest;

namespace {

class MusicSourcesTest : public SourcesFixture {
protected:
    // An iTunes library of two songs (ids 1, 2) with the given playlists.
    void ITunes(const std::string& playlists) {
        using namespace musictest;
        TestWorld::WriteFile(
            Music() / "iTunes/iTunes Music Library.xml",
            Library(musictest::Song(1, "One", "1.mp3") + musictest::Song(2, "Two", "2.mp3"), playlists));
    }
    static std::vector<std::u16string> Shown(const cMusicSources& sources) {
        std::vector<std::u16string> names;
        for (const cListedPlaylist& p : sources.Playlists()) names.push_back(p.shown);
        return names;
    }
    static std::vector<std::u16string> Resolved(const cMusicSources& sources, std::u16string_view name) {
        std::vector<std::u16string> names;
        for (size_t i : sources.Resolve(name)) names.push_back(sources.Playlists()[i].shown);
        return names;
    }
};

// Every audio file below the folder, whatever the PSP plays, sorted by path; a link back up the
// tree is not walked round.
TEST_F(MusicSourcesTest, AMusicFolderIsOnePlaylistOfEverySongBelowIt) {
    const fs::path folder = world.Root() / "Albums";
    for (const char* name :
         {"b/02.mp3", "b/01.FLAC", "a.ogg", "a/z.m4a", "notes.txt", "cover.jpg", ".hidden.mp3"})
        Song(folder / name);
    fs::create_symlink(folder, folder / "b" / "back");
    fs::create_symlink(folder / "nothing", folder / "dangling.mp3");
    cSourceRead read = ReadMusicFolder(folder.string() + "/");
    ASSERT_TRUE(read.read);
    ASSERT_EQ(read.playlists.size(), 1u);
    EXPECT_EQ(read.playlists[0].name, u"Albums");
    std::vector<std::string> paths;
    for (const cSourceTrack& t : read.playlists[0].tracks) paths.push_back(t.path);
    const std::string f = folder.string();
    EXPECT_EQ(paths,
              (std::vector<std::string>{f + "/a.ogg", f + "/a/z.m4a", f + "/b/01.FLAC", f + "/b/02.mp3"}));

    EXPECT_FALSE(ReadMusicFolder((world.Root() / "none").string()).read);
}

// A name two kinds of source share is "Name (Source)" in both; either form finds the playlist,
// a plain name stays with the source that had it first, and a name only one source has keeps it.
TEST_F(MusicSourcesTest, ANameTwoSourcesShareIsShownWithItsSource) {
    ITunes(musictest::Playlist("Mix", {1}) + musictest::Playlist("Mix", {2}) +
           musictest::Playlist("Road", {1}));
    Song(Music() / "s.mp3");
    TestWorld::WriteFile(Music() / "Mix.m3u8", "s.mp3\n");
    TestWorld::WriteFile(Music() / "Solo.m3u8", "s.mp3\n");
    TestWorld::WriteFile(Music() / "deeper/Mix.m3u", "../s.mp3\n");  // the same kind of source
    cMusicSources sources;
    EXPECT_EQ(Shown(sources),
              (std::vector<std::u16string>{u"Mix (iTunes)", u"Mix (iTunes)", u"Road", u"Mix (Playlist files)",
                                           u"Solo", u"Mix (Playlist files)"}));
    struct Case {
        const char16_t* chosen;
        std::vector<std::u16string> found;
    };
    const Case cases[] = {
        {u"Mix (iTunes)", {u"Mix (iTunes)", u"Mix (iTunes)"}},
        {u"Mix (Playlist files)", {u"Mix (Playlist files)", u"Mix (Playlist files)"}},
        {u"Mix", {u"Mix (iTunes)", u"Mix (iTunes)"}},  // a choice stored before the playlist files
        {u"Road", {u"Road"}},
        {u"Road (iTunes)", {u"Road"}},
        {u"Solo (Playlist files)", {u"Solo"}},
        {u"Solo (iTunes)", {}},
        {u"mix", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolved(sources, c.chosen), c.found) << platform::ToUtf8(c.chosen);
    EXPECT_TRUE(sources.IsShared(u"Mix"));
    EXPECT_FALSE(sources.IsShared(u"Road"));

    // The page's records answer to the same names.
    core::cLinkList listed(true);
    sources.GetPlaylists(listed);
    std::vector<cPlaylist*> records;
    for (auto* p : core::Each<cPlaylist>(listed)) records.push_back(p);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0]->Source(), u"iTunes");
    EXPECT_TRUE(records[0]->IsCalled(u"Mix"));
    EXPECT_FALSE(records[3]->IsCalled(u"Mix"));
    EXPECT_TRUE(records[3]->IsCalled(u"Mix (Playlist files)"));
    EXPECT_EQ(records[4]->Source(), u"Playlist files");
}

TEST_F(MusicSourcesTest, SourcesReportWhereTheyLookedAndWhatTheyFound) {
    TestWorld::WriteFile(Music() / "iTunes/iTunes Music Library.xml", "<plist><dict>");  // damaged
    const fs::path extra = world.Root() / "Lists", folder = world.Root() / "Albums";
    TestWorld::WriteFile(extra / "x.pls", "[playlist]\n");
    Song(folder / "a.mp3");
    core::settings::kPlaylistFolder.Set(0,
                                        platform::FromUtf8(extra.string() + "/"));  // as typed, with a slash
    core::settings::kMusicFolder.Set(0, platform::FromUtf8(folder.string()));
    core::settings::kMusicFolder.Set(1, platform::FromUtf8((world.Root() / "gone").string()));
    cMusicSources sources;
    struct Want {
        eSourceKind kind;
        std::string path;
        bool read;
        bool why;
        uint32_t playlists;
    };
    const std::string data = (world.Home() / ".local/share").string();
    const Want want[] = {
        {kSourceITunes, (Music() / "iTunes/iTunes Music Library.xml").string(), false, true, 0},
        {kSourcePlaylistFiles, Music().string(), true, false, 0},
        {kSourcePlaylistFiles, extra.string(), true, false, 1},
        {kSourceRhythmbox, data + "/rhythmbox/playlists.xml", false, false, 0},
        {kSourceStrawberry, data + "/strawberry/strawberry/strawberry.db", false, false, 0},
        {kSourceClementine, (world.Home() / ".config/Clementine/clementine.db").string(), false, false, 0},
        {kSourceMusicFolder, folder.string(), true, false, 1},
        {kSourceMusicFolder, (world.Root() / "gone").string(), false, false, 0},
    };
    ASSERT_EQ(sources.Sources().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const cMusicSource& s = sources.Sources()[i];
        EXPECT_EQ(s.kind, want[i].kind);
        EXPECT_EQ(s.read.path, want[i].path);
        EXPECT_EQ(s.read.read, want[i].read);
        EXPECT_EQ(!s.read.why.empty(), want[i].why);
        EXPECT_EQ(s.playlistCount, want[i].playlists);
    }
    EXPECT_NE(LogText().find("iTunes (" + want[0].path + ") could not be read"), std::string::npos)
        << LogText();
}

// The file's own tags fill what the source left empty; a playlist's own title is used only when
// the file has none, and the file's name when nothing gives one; what the source gave stays.
TEST_F(MusicSourcesTest, TagsComeFromTheFileWhereTheSourceHasNone) {
    const fs::path tagged = Mp3(Music() / "tagged.mp3", "Real Title", "Real Band", "Real Album", 4);
    const fs::path bare = Mp3(Music() / "bare.mp3", "");
    struct Case {
        cSourceTrack in;
        cFileTags want;
    };
    const Case cases[] = {
        {{tagged.string(), u"", u"", u"", 0, u"Line Title"}, {u"Real Title", u"Real Band", u"Real Album", 4}},
        {{tagged.string(), u"Own", u"", u"", 9, u""}, {u"Own", u"Real Band", u"Real Album", 9}},
        {{bare.string(), u"", u"", u"", 0, u"Line Title"}, {u"Line Title", u"", u"", 0}},
        {{bare.string(), u"", u"", u"", 0, u""}, {u"bare", u"", u"", 0}},  // at last, the file's name
        {{(Music() / "gone.mp3").string(), u"", u"", u"", 0, u""}, {u"gone", u"", u"", 0}},
        {{bare.string(), u"T", u"A", u"B", -1, u""}, {u"T", u"A", u"B", 0}},  // a player's "no number"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.path);
        cSourceTrack track = c.in;
        FillMissingTags(track);
        EXPECT_EQ(track.title, c.want.title);
        EXPECT_EQ(track.artist, c.want.artist);
        EXPECT_EQ(track.album, c.want.album);
        EXPECT_EQ(track.trackNumber, c.want.trackNumber);
    }
    // A named pipe is no song: reading its tags must not wait for a writer.
    ASSERT_EQ(::mkfifo((Music() / "pipe.mp3").c_str(), 0600), 0);
    cFileTags tags;
    EXPECT_FALSE(ReadFileTags((Music() / "pipe.mp3").string(), tags));
}

// The music module takes the chosen playlists' songs from every source: a file's path is taken
// as it is (no escapes undone); a song the firmware cannot play is converted, or left out when
// the user chose so.
TEST_F(MusicSourcesTest, TheMusicModuleTakesTheChosenPlaylistsFromTheSources) {
    const fs::path songs = Music() / "100%25 songs";
    Mp3(songs / "a.mp3", "Alpha", "Band", "Album", 2);
    Song(songs / "b.flac");
    Mp3(songs / "c.mp3", "");
    TestWorld::WriteFile(Music() / "Trip.m3u8",
                         "#EXTINF:1,Gamma\n100%25 songs/c.mp3\n100%25 songs/b.flac\n100%25 songs/a.mp3\n");
    ITunes(musictest::Playlist("Trip", {1}));
    core::settings::kPlaylist.Set(0, u"Trip (Playlist files)");
    core::settings::kOrganizeMusic.Set(0);
    core::settings::kSortMusic.Set(0);
    core::settings::kConvertMusic.Set(media::kConvertLeaveOut);
    const std::u16string stick = platform::FromUtf8((world.Root() / "stick").string());
    syncing::cSyncManager::Instance()->SetDrive(stick);
    syncing::cSyncRun& run = testsupport::ModuleRun();
    cSyncMusic module;
    module.Load(run);
    std::vector<std::pair<std::u16string, std::u16string>> items;
    for (auto* track : core::Each<cTrack>(module.Items()))
        items.emplace_back(track->GetSource(), track->GetDestination());
    const std::u16string from = platform::FromUtf8(songs.string());
    const std::u16string to = stick + u"/PSP/MUSIC/Trip (Playlist files)/";
    EXPECT_EQ(items, (std::vector<std::pair<std::u16string, std::u16string>>{
                         {from + u"/c.mp3", to + u"001. Gamma.mp3"},
                         {from + u"/a.mp3", to + u"002. Band - Alpha.mp3"},
                     }));
    cTrack* first = nullptr;
    for (auto* track : core::Each<cTrack>(module.Items())) {
        first = track;
        break;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSize(), static_cast<int64_t>(fs::file_size(songs / "c.mp3")));

    // Converted instead: the FLAC song takes its place, its title from the playlist.
    core::settings::kConvertMusic.Set(media::kConvertAac192);
    run.SetSettings(syncing::ReadRunSettings());
    module.Load(run);
    ASSERT_EQ(module.Items().Count(), 3u);
    std::vector<std::u16string> destinations;
    std::vector<bool> converted;
    for (auto* track : core::Each<cTrack>(module.Items())) {
        destinations.emplace_back(track->GetDestination());
        converted.push_back(track->NeedsConversion());
    }
    EXPECT_EQ(destinations[1], to + u"002. b.mp4") << platform::ToUtf8(destinations[1]);
    EXPECT_EQ(converted, (std::vector<bool>{false, true, false}));

    // A cancelled sync stops reading the songs' tags.
    run.SetCancel(true);
    module.Load(run);
    run.SetCancel(false);
    EXPECT_EQ(module.Items().Count(), 0u);
}

}  // namespace

// A sync reads only the sources its chosen names can stand for, and takes the same songs and
// reports the same unread playlists as after a look at every source: a plain name stays with
// the first kind of source that has it, "Name (Source)" reads that kind, and a name that
// answers to nothing or a playlist that cannot be read has every source read after all.
TEST_F(MusicSourcesTest, ASyncReadsOnlyTheSourcesItsChoicesNeed) {
    ITunes(musictest::Playlist("Mix", {1}) + musictest::Playlist("Road", {2}));
    Song(Music() / "s.mp3");
    TestWorld::WriteFile(Music() / "Mix.m3u8", "s.mp3\n");
    TestWorld::WriteFile(Music() / "Solo.m3u8", "s.mp3\n");
    TestWorld::WriteFile(Music() / "deeper/Solo.m3u", "../s.mp3\n");
    TestWorld::WriteFile(Music() / "Broken.xspf", "<playlist><trackList><track><location>s.mp3</location>");
    Song(world.Root() / "Road/r.mp3");
    Song(world.Root() / "Broken/b.mp3");
    core::settings::kMusicFolder.Set(0, platform::FromUtf8((world.Root() / "Road").string()));
    core::settings::kMusicFolder.Set(1, platform::FromUtf8((world.Root() / "Broken").string()));

    // What a sync takes: each song's file, and what it reports as not read. (The playlists' shown
    // names may lack their source where the other source was not read: a sync that groups the
    // songs by playlist reads every source.)
    auto taken = [](cMusicSources& sources, const std::vector<std::u16string>& chosen) {
        core::cLinkList items(true);
        sources.GetTracks(chosen, items, 0, 0);
        std::vector<std::u16string> what;
        for (auto* track : core::Each<cTrack>(items)) what.push_back(std::u16string(track->GetSource()));
        for (const cMusicSources::cUnread& unread : sources.UnreadChoices(chosen))
            what.push_back(u"unread " + unread.what + u": " + unread.why);
        return what;
    };
    auto kinds = [](const cMusicSources& sources) {
        std::vector<eSourceKind> read;
        for (const cMusicSource& source : sources.Sources())
            if (read.empty() || read.back() != source.kind) read.push_back(source.kind);
        return read;
    };
    const std::vector<eSourceKind> all = {kSourceITunes,     kSourcePlaylistFiles, kSourceRhythmbox,
                                          kSourceStrawberry, kSourceClementine,    kSourceMusicFolder};
    struct Case {
        std::vector<std::u16string> chosen;
        std::vector<eSourceKind> read;
    };
    const Case cases[] = {
        {{u"Road"}, {kSourceITunes}},  // the music folder "Road" comes after iTunes
        {{u"Mix", u"Road (iTunes)"}, {kSourceITunes}},
        {{u"Solo"}, {kSourceITunes, kSourcePlaylistFiles}},  // both folders' Solo
        {{u"Road (Music folder)"}, {kSourceMusicFolder}},
        {{u"Mix (Playlist files)", u"Road"}, {kSourceITunes, kSourcePlaylistFiles}},
        {{u"Nowhere"}, all},                   // answers to nothing: every source is named as unread
        {{u"Road (Rhythmbox)", u"Mix"}, all},  // Rhythmbox has no Road
        {{u"Broken"}, all},                    // the damaged playlist file, shown with its source
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::u16string& name : c.chosen) label += platform::ToUtf8(name) + ";";
        SCOPED_TRACE(label);
        cMusicSources everything;
        cMusicSources needed(cSourceFolders::FromSettings(), c.chosen);
        EXPECT_EQ(kinds(needed), c.read);
        const std::vector<std::u16string> want = taken(everything, c.chosen);
        EXPECT_EQ(taken(needed, c.chosen), want);
        if (c.chosen == std::vector<std::u16string>{u"Broken"}) {
            ASSERT_FALSE(want.empty());
            EXPECT_NE(want.back().find(u"unread Broken (Playlist files): "), std::u16string::npos);
        }
    }
}

/*
 * Checks how songs are named on the stick, which songs a sync picks, and what a repeated sync
 * leaves alone. The naming tests fill in a track by hand and compare its destination; the loading
 * and syncing tests write a small library and a list of chosen playlists into a test folder and
 * run the music module on them. Both lean on one shared config object and one shared sync manager,
 * so settings are made before a track builds its name or a module loads. The remaining tests call
 * the name cleaner and the format table directly, with no fixture.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Config.h"
#include "media/Music.h"
#include "media/MusicFormats.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickName.h"
#include "sync/SyncManager.h"
#include "tests/music/LibraryXml.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using namespace musictest;
using core::cConfig;
using core::cLinkList;
using core::cString;
using testsupport::TestWorld;

namespace {

class MusicTest : public ::testing::Test {
protected:
    // The config object outlives a single test, so it is reloaded first; values left by the test
    // before would otherwise decide folders and names here. The drive is set before the manager is
    // told that it is connected.
    void SetUp() override {
        cConfig::Instance()->Reload();
        stick = platform::FromUtf8((world.Root() / "stick").string());
        cSyncManager::Instance()->SetDrive(stick);
        cSyncManager::Instance()->SetConnected(true);
    }
    // The sync manager is shared as well, so the connection is taken back for the tests that
    // follow.
    void TearDown() override { cSyncManager::Instance()->SetConnected(false); }

    // As the expected paths show, organize 0 gives a folder per playlist, 1 per artist and 2 per
    // album; sort 0 puts the playlist position in front of the title, 1 no number and 2 the track
    // number. The settings are read when a name is built, so call this before asking a track for
    // its destination.
    void Organize(int organize, int sort) {
        cConfig::Instance()->SetInt(u"OrganizeMusic", core::kSectionProfile, organize);
        cConfig::Instance()->SetInt(u"SortMusic", core::kSectionProfile, sort);
    }
    std::u16string OnStick(const std::u16string& relative) const { return stick + u"/PSP/MUSIC/" + relative; }

    TestWorld world;
    std::u16string stick;
};

// The track of the examples: number 7, "Song A" by "Band" on "Album B", the 3rd entry of "Mix".
std::unique_ptr<cTrack> ExampleTrack() {
    // Track number and position differ on purpose: 007 or 003 in a name tells which of the two was
    // used.
    auto track = std::make_unique<cTrack>();
    track->SetTrackNumber(7);
    track->SetTitle(u"Song A");
    track->SetArtist(u"Band");
    track->SetAlbum(u"Album B");
    track->SetPlaylist(u"Mix");
    track->SetPosition(3);
    track->SetExtension(u".mp3");
    return track;
}

// Keeps the order of the list, so a comparison checks the order of the items as well as their
// paths.
std::vector<std::u16string> Destinations(cLinkList& items) {
    std::vector<std::u16string> out;
    for (auto* item : core::Each<iContainer>(items)) out.push_back(item->GetDestination());
    return out;
}

}  // namespace

TEST_F(MusicTest, DestinationFollowsOrganizeAndSort) {
    struct Case {
        int organize, sort;
        bool artist, title, album;
        const char16_t* expected;
    };
    // The playlist layout puts the artist into the file name, since the folder doesn't tell it:
    // organize 0, sort 0 gives "Mix", then "003. ", then "Band - Song A". With no artist the " - "
    // goes too. A missing artist or album sends the song to "Unsorted" only when that tag names
    // the folder.
    const Case cases[] = {
        {1, 1, true, true, true, u"Band/Song A.mp3"},
        {1, 2, true, true, true, u"Band/007. Song A.mp3"},
        {2, 0, true, true, true, u"Album B/003. Song A.mp3"},
        {0, 0, true, true, true, u"Mix/003. Band - Song A.mp3"},
        {0, 1, false, true, true, u"Mix/Song A.mp3"},
        {1, 1, false, false, true, u"Unsorted/Untitled.mp3"},
        {2, 1, true, true, false, u"Unsorted/Song A.mp3"},
        {7, -1, true, true, true, u"Band/Song A.mp3"},  // other values act as 1
    };
    // Each row needs a new track, because a track keeps the name it has once built.
    for (const Case& c : cases) {
        Organize(c.organize, c.sort);
        std::unique_ptr<cTrack> track = ExampleTrack();
        if (!c.artist) track->SetArtist(u"");  // an empty tag counts as absent
        // Here the title is never set, rather than set empty. The replacement has only an
        // extension, so artist, album, playlist and numbers are gone too, whatever the row's other
        // flags say.
        if (!c.title)
            track = [&] {
                auto t = std::make_unique<cTrack>();
                t->SetExtension(u".mp3");
                return t;
            }();
        if (!c.album) track->SetAlbum(u"");
        track->SetRun(&testsupport::ModuleRun());
        EXPECT_EQ(std::u16string(track->GetDestination()), OnStick(c.expected))
            << c.organize << "/" << c.sort << " " << platform::ToUtf8(c.expected);
    }
}

TEST_F(MusicTest, DestinationNamesAndNumbersAreMadeSafe) {
    struct Case {
        int organize, sort;
        std::function<void(cTrack&)> change;
        std::u16string expected;
    };
    // Numbers are padded to at least three digits and never cut: 1234 stays whole, and -5 becomes
    // -005 with the sign in front of the padding. The length limit is 255 bytes of UTF-8 for each
    // folder or file name: 251 x and ".mp3" make 255, while é takes two bytes, so 127 of them make
    // 254 and one more would pass the limit.
    const std::vector<Case> cases = {
        {1, 0, [](cTrack& t) { t.SetPosition(1234); }, u"Band/1234. Song A.mp3"},
        {1, 0, [](cTrack& t) { t.SetPosition(0); }, u"Band/000. Song A.mp3"},
        {1, 2, [](cTrack& t) { t.SetTrackNumber(-5); }, u"Band/-005. Song A.mp3"},
        {1, 1, [](cTrack& t) { t.SetTitle(u"AC/DC: Live?"); }, u"Band/AC_DC_ Live_.mp3"},
        {1, 1, [](cTrack& t) { t.SetTitle(u"Say \"Hi\""); }, u"Band/Say 'Hi'.mp3"},
        {1, 1, [](cTrack& t) { t.SetArtist(u"Café Tacvba"); }, u"Café Tacvba/Song A.mp3"},
        {0, 1,
         [](cTrack& t) {
             // The slash must not open a second folder level: "Road/Trip" stays one folder, and
             // the artist is cleaned in the file name just the same.
             t.SetPlaylist(u"Road/Trip");
             t.SetArtist(u"A|B");
         },
         u"Road_Trip/A_B - Song A.mp3"},
        // A folder that would climb out of PSP/MUSIC, or stay in it, is renamed.
        {1, 1, [](cTrack& t) { t.SetArtist(u".."); }, u"__/Song A.mp3"},
        {2, 1, [](cTrack& t) { t.SetAlbum(u"."); }, u"_/Song A.mp3"},
        // Names longer than a file system takes are shortened, keeping the extension.
        {1, 1, [](cTrack& t) { t.SetTitle(std::u16string(300, u'x')); },
         u"Band/" + std::u16string(251, u'x') + u".mp3"},
        {1, 1, [](cTrack& t) { t.SetArtist(std::u16string(200, u'é')); },
         std::u16string(127, u'é') + u"/Song A.mp3"},
    };
    for (const Case& c : cases) {
        Organize(c.organize, c.sort);
        std::unique_ptr<cTrack> track = ExampleTrack();
        c.change(*track);
        track->SetRun(&testsupport::ModuleRun());
        EXPECT_EQ(std::u16string(track->GetDestination()), OnStick(c.expected))
            << platform::ToUtf8(c.expected);
    }
}

// Asking for the name fixes it, and a later change of settings has no effect. The folder is
// "Unsorted" under both settings, as artist and album are absent; what tells them apart is the
// number that sort 0 would have put before the title.
TEST_F(MusicTest, DestinationIsBuiltOnceAndSourceIsNeverAbsent) {
    Organize(1, 1);
    cTrack track;
    track.SetRun(&testsupport::ModuleRun());
    ASSERT_NE(track.GetSource(), nullptr);
    EXPECT_EQ(std::u16string(track.GetSource()), u"");
    track.SetTitle(u"Song A");
    track.SetExtension(u".mp3");
    EXPECT_EQ(std::u16string(track.GetName()), u"Song A.mp3");
    Organize(2, 0);
    EXPECT_EQ(std::u16string(track.GetDestination()), OnStick(u"Unsorted/Song A.mp3"));
}

TEST(StickName, KeepsLettersOfEveryScriptAndReplacesTheRest) {
    std::setlocale(LC_ALL, "C");  // the test must not depend on the process locale
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    // Each replaced character leaves one underscore, so the seven symbols and odd spaces in a row
    // give seven. Half of a surrogate pair counts as one character, and text ends at an embedded
    // NUL. The literal with the bell is split because the hex escape would otherwise swallow the
    // "de" of "del" as more digits.
    const Case cases[] = {
        {u"AC/DC: Live?", u"AC_DC_ Live_"},
        {u"a\\b*c?d<e>f|g:h", u"a_b_c_d_e_f_g_h"},
        {u"\"quoted\"", u"'quoted'"},
        {u"tab\tbell\x07"
         u"del\x7f"
         u"nl\n",
         u"tab_bell_del_nl_"},
        {u" !#$%&'()+,-.;=@[]^_`{}~", u" !#$%&'()+,-.;=@[]^_`{}~"},
        {u"©®€♥\u00a0\u3000\ufffd", u"_______"},
        {u"Ωμέγα Жизнь שלום مرحبا 漢字 ひらがな カタカナ 한국어 हिन्दी ไทย",
         u"Ωμέγα Жизнь שלום مرحبا 漢字 ひらがな カタカナ 한국어 हिन्दी ไทย"},
        {u"Cafe\u0301 ٣٤ ½ ｶﾀｶﾅ", u"Cafe\u0301 ٣٤ ½ ｶﾀｶﾅ"},  // combining accent, Arabic-Indic digits
        {u"\U0001F600 smile", u"_ smile"},                   // a pair that is no letter is one character
        {u"\U00020000\U0001D400", u"\U00020000\U0001D400"},  // CJK extension B, a mathematical letter
        {std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), u"a_b_"},
        {std::u16string(u"ab\0cd", 5), u"ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeStickName(c.text), c.expected) << platform::ToUtf8(c.expected);

    // The buffer is made with 2, while the first result has seven characters and must come back
    // whole. The second call uses the same buffer and must not return what the first one left
    // there.
    core::cTextBuffer buffer(2);
    EXPECT_EQ(std::u16string(MakeStickName(u"Ωmega/x", buffer)), u"Ωmega_x");
    EXPECT_EQ(std::u16string(MakeStickName(u"", buffer)), u"");
}

TEST_F(MusicTest, ChosenPlaylistsRoundTripWithoutEmptyNames) {
    // An older, longer choice: saving two names has to remove this third key, or it would be
    // loaded again as a chosen playlist.
    cConfig::Instance()->SetString(u"Playlist_2", core::kSectionMusic, u"Old");
    cLinkList chosen(true);
    for (const char16_t* name : {u"A", u"", u"B = C"}) chosen.Add(new cString(name));
    // An item that is not a cString is passed over when saving, and so is the empty name. Neither
    // uses up a number: "A" becomes Playlist_0 and "B = C" becomes Playlist_1. A gap would hide
    // the later names, since loading stops at a missing key.
    chosen.Add(new cPlaylist("not a name", 0, 0));
    SaveChosenPlaylists(chosen);
    const std::string ini = TestWorld::ReadFile(world.Home() / ".config/Halvorn/Corvane.ini");
    EXPECT_NE(ini.find("[Music]\nPlaylist_0=A\nPlaylist_1=B = C\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Old"), std::string::npos) << ini;

    // Reloading makes the names come from the file rather than from values still in memory. "B =
    // C" shows that only the first equals sign separates key from value.
    cConfig::Instance()->Reload();
    cLinkList loaded(true);
    EXPECT_EQ(LoadChosenPlaylists(loaded), 2u);
    ASSERT_TRUE(loaded.First());
    EXPECT_EQ(loaded.CurrentAs<cString>()->View(), u"A");
    ASSERT_TRUE(loaded.Next());
    EXPECT_EQ(loaded.CurrentAs<cString>()->View(), u"B = C");

    // Reading stops at the first empty or missing key.
    TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini",
                         "[Music]\nPlaylist_0=X\nPlaylist_1=\nPlaylist_2=Z\n");
    // The file was rewritten behind the config's back, so it must be read again. Playlist_1 is
    // empty, so Z is not reached and the count is 1.
    cConfig::Instance()->Reload();
    cLinkList partial(true);
    EXPECT_EQ(LoadChosenPlaylists(partial), 1u);
    EXPECT_EQ(partial.Count(), 1u);
}

TEST_F(MusicTest, LoadTakesTheDropboxThenTheChosenPlaylistsInOrder) {
    const std::string tracks = Song(1, "One", "1.mp3") + Song(2, "Two", "2.m4a") + Song(3, "Three", "3.mp3");
    TestWorld::WriteFile(world.Home() / "Music/iTunes/iTunes Music Library.xml",
                         Library(tracks, Playlist("A", {1, 2}) + Playlist("B", {3, 1})));
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/mine.mp3", "xyz");
    cLinkList chosen(true);
    // "Gone" is not in the library and adds nothing, without stopping "A" after it. B is chosen
    // before A, the reverse of their order in the library.
    for (const char16_t* name : {u"B", u"Gone", u"A"}) chosen.Add(new cString(name));
    SaveChosenPlaylists(chosen);
    Organize(0, 0);

    cSyncMusic music;
    EXPECT_EQ(music.GetStatusTextId(), IDS_SYNCING_MUSIC);
    music.Load(testsupport::ModuleRun());
    EXPECT_EQ(std::u16string(music.GetBasePath()), stick + u"/PSP/MUSIC");
    // Song gives all three tracks the number 1, so 001 and 002 can only be positions in the
    // playlist. "One" is in both playlists and appears twice, since each playlist has its own
    // folder. The .m4a file gets the extension .mp4 on the stick.
    const std::vector<std::u16string> expected = {
        OnStick(u"Dropbox/mine.mp3"),      OnStick(u"B/001. Band - Three.mp3"),
        OnStick(u"B/002. Band - One.mp3"), OnStick(u"A/001. Band - One.mp3"),
        OnStick(u"A/002. Band - Two.mp4"),
    };
    EXPECT_EQ(Destinations(music.Items()), expected);

    // With dropboxes off and the library file gone, both sources are missing; loading then yields
    // an empty list.
    cConfig::Instance()->SetBool(u"SyncDropboxes", core::kSectionProfile, false);
    fs::remove(world.Home() / "Music/iTunes/iTunes Music Library.xml");
    cSyncMusic again;
    again.Load(testsupport::ModuleRun());
    EXPECT_EQ(again.Items().Count(), 0u);
}

// Songs of one title in the albums "Abba" and "ABBA" meet on one name on the stick: one folder,
// the second song numbered; the same song in two playlists stays one file; a second sync
// copies nothing again.
TEST_F(MusicTest, AlbumsInOtherLettersShareAFolder) {
    const fs::path music = world.Root() / "music";
    TestWorld::WriteFile(music / "one.mp3", "first");
    TestWorld::WriteFile(music / "two.mp3", "second");
    // Unlike Song, this gives the real path and size of a file on disk, because these tracks are
    // actually copied.
    auto song = [&music](int id, const std::string& album, const std::string& file) {
        return Track(id, Str("Name", "Waterloo") + Str("Artist", "Band") + Str("Album", album) +
                             Int("Size", static_cast<long long>(fs::file_size(music / file))) +
                             Str("Location", "file://" + (music / file).string()));
    };
    TestWorld::WriteFile(world.Home() / "Music/iTunes/iTunes Music Library.xml",
                         Library(song(1, "Abba", "one.mp3") + song(2, "ABBA", "two.mp3"),
                                 Playlist("A", {1, 2}) + Playlist("B", {1})));
    cLinkList chosen(true);
    for (const char16_t* name : {u"A", u"B"}) chosen.Add(new cString(name));
    SaveChosenPlaylists(chosen);
    // Album folders without numbers make the two songs collide: both want to be Waterloo.mp3, in
    // folders that differ only in case.
    Organize(2, 1);
    cConfig::Instance()->SetBool(u"SyncDropboxes", core::kSectionProfile, false);
    TestWorld::WriteFile(world.Root() / "stick/MEMSTICK.IND", "");

    // A new module for each sync carries no item list over, so the second sync has to tell from
    // the stick what is already there. The four steps run in this order, each on what the one
    // before prepared.
    auto sync = [] {
        cSyncMusic module;
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    };
    // Maps each relative path to the file's content, or to "/" for a folder. The map sorts its
    // keys, so the order in which the directory is read doesn't matter.
    auto tree = [this] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(world.Root() / "stick/PSP/MUSIC"))
            out[fs::relative(e.path(), world.Root() / "stick/PSP/MUSIC").string()] =
                e.is_directory() ? "/" : TestWorld::ReadFile(e.path());
        return out;
    };
    sync();
    auto first = tree();
    // One folder and two files: a second folder "ABBA" or another copy for playlist B would raise
    // the count. The size is checked first because indexing the map below adds any key it lacks.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first["Abba"], "/");
    EXPECT_EQ(first["Abba/Waterloo.mp3"], "first");
    EXPECT_EQ(first["Abba/Waterloo (2).mp3"], "second");
    // Marked on the stick with their times kept: a sync that copied them again would show.
    for (const char* name : {"Abba/Waterloo.mp3", "Abba/Waterloo (2).mp3"}) {
        fs::path path = world.Root() / "stick/PSP/MUSIC" / name;
        // The time is taken before the write, which changes it, and put back afterwards. Size
        // stays the same too, so only the content differs: "first" turns into five # and "second"
        // into six.
        auto time = fs::last_write_time(path);
        TestWorld::WriteFile(path, std::string(fs::file_size(path), '#'));
        fs::last_write_time(path, time);
    }
    sync();
    // The # marks survive only if neither file was written again. The exact match also shows that
    // the second song found its old name and did not become a "(3)".
    EXPECT_EQ(tree(),
              (std::map<std::string, std::string>{
                  {"Abba", "/"}, {"Abba/Waterloo.mp3", "#####"}, {"Abba/Waterloo (2).mp3", "######"}}));
}

// What each firmware plays: 1.xx MP3 alone, 2.xx AAC and WAVE too, 3.xx and later (and any value
// other than the older two) WMA as well.
TEST(MusicFormats, EachFirmwarePlaysItsFormats) {
    // A null means that the firmware can't play the file. The lookup ignores the case of the
    // extension and answers in lower case: "d.WMA" gives ".wma".
    struct Case {
        const char* location;
        const char16_t* extension[4];  // FirmwareVersion 0, 1, 2 and 7
    } cases[] = {
        {"a.mp3", {u".mp3", u".mp3", u".mp3", u".mp3"}}, {"b.m4a", {nullptr, u".mp4", u".mp4", u".mp4"}},
        {"c.wma", {nullptr, nullptr, u".wma", u".wma"}}, {"d.WMA", {nullptr, nullptr, u".wma", u".wma"}},
        {"e.ogg", {nullptr, nullptr, nullptr, nullptr}},
    };
    const int32_t firmwares[] = {0, 1, 2, 7};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i) {
            const char16_t* got = StickExtension(c.location, firmwares[i]);
            // A string can't be built from a null pointer, so both sides use "-" for an unplayable
            // format.
            EXPECT_EQ(got ? std::u16string(got) : u"-",
                      c.extension[i] ? std::u16string(c.extension[i]) : u"-")
                << c.location << " firmware " << firmwares[i];
        }
}

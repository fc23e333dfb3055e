/*
 * Checks how the music library reader turns iTunes library XML into playlists and tracks. Most
 * tests build a small plist as text with the helpers from LibraryXml.h, hand it to a reader
 * through FromText and compare what comes back. ListPlaylists and TracksOf copy the reader's
 * linked lists into plain vectors of Listed and Taken, so one comparison covers order, content and
 * number of results. Single tracks are asked for by id with FindTrack, whose answer also depends
 * on the convert setting and the configured firmware version. Both are process-wide state, so a
 * test sets them before the lookup they should affect, and the fixture reloads the configuration
 * before each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "media/ITunesLibrary.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "tests/music/LibraryXml.h"
#include "tests/support/TestWorld.h"

using namespace musictest;
using namespace syncing;
using namespace media;
using core::cConfig;
using core::cLinkList;
using core::cString;
using testsupport::TestWorld;

namespace {

// A playlist reduced to the values the tests compare. The defaulted equality lets whole vectors be
// checked at once, so a missing, extra or misplaced playlist fails the test.
struct Listed {
    std::u16string name;
    // As the first test expects: 0 for a plain playlist, 1 for one with Smart Info, 2 for the
    // Master library and 3 for Podcasts.
    uint32_t kind;
    // Number of entries the playlist lists, including those whose tracks are refused or unknown,
    // so it can be larger than what TracksOf returns.
    uint32_t count;
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Listed; otherwise a failure falls back to a less readable default print.
void PrintTo(const Listed& p, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(p.name) << ", kind " << p.kind << ", count " << p.count << "}";
}

// A track as handed out for a playlist. Equality takes in the position, so a gap in the numbering
// fails a test even when the titles are right.
struct Taken {
    std::u16string title;
    std::u16string playlist;
    // Counts from 1 within one playlist and only over accepted tracks: a refused second entry
    // leaves the third entry at position 2.
    int32_t position;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& t, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(t.title) << " in " << ::testing::PrintToString(t.playlist)
        << " at " << t.position << "}";
}

std::vector<Listed> ListPlaylists(cITunesLibrary& library) {
    cLinkList list(true);
    library.GetPlaylists(list);
    std::vector<Listed> out;
    for (auto* p : core::Each<cPlaylist>(list))
        out.push_back({std::u16string(p->Name().View()), p->Kind(), p->Count()});
    return out;
}

// Drops the answer of GetPlaylistTracks, so an unknown name and a playlist without usable tracks
// both give an empty vector. Tests that care about the difference call the reader directly.
std::vector<Taken> TracksOf(cITunesLibrary& library, const char16_t* name) {
    cLinkList list(true);
    library.GetPlaylistTracks(cString(name), list);
    std::vector<Taken> out;
    for (auto* t : core::Each<cTrack>(list))
        out.push_back(
            {std::u16string(t->Title().View()), std::u16string(t->Playlist().View()), t->Position()});
    return out;
}

// The length is passed along, so zero bytes inside the text reach the reader instead of ending it.
// Callers often pass a temporary string and keep using the reader afterwards, which means the
// reader must not depend on the caller's buffer after construction. Returning the new object
// directly needs no copy or move.
cITunesLibrary FromText(const std::string& xml) {
    return cITunesLibrary(xml.data(), xml.size());
}

class ITunesLibraryTest : public ::testing::Test {
protected:
    // The world member is constructed with the fixture, before SetUp runs, so the reload happens
    // with the test world already in place. It also keeps values set by one test from reaching the
    // next.
    void SetUp() override { cConfig::Instance()->Reload(); }
    TestWorld world;
};

}  // namespace

// Seven of the fourteen dicts are listed, in file order. Party Shuffle, Videos and Purchased
// playlists are hidden, and so is a dict whose name is empty, missing, without a value or given as
// an integer.
TEST_F(ITunesLibraryTest, ListsPlaylistsWithKindAndEntryCount) {
    const std::string tracks = Song(1, "Song A", "a.mp3") + Song(2, "Protected", "b.m4p");
    const std::string playlists =
        Playlist("Library", {1, 2}, "<key>Master</key><true/>") +
        Playlist("Podcasts", {}, "<key>Podcasts</key><true/>") +
        Playlist("Smart", {1}, "<key>Smart Info</key><data>AQ==</data>") +
        Playlist("Both", {}, "<key>Smart Info</key><data>AQ==</data><key>Master</key><true/>") +
        Playlist("All rejected", {2, 2, 2}) + Playlist("Party", {1}, "<key>Party Shuffle</key><true/>") +
        Playlist("Movies", {1}, "<key>Videos</key><true/>") +
        Playlist("Bought", {1}, "<key>Purchased</key><true/>") + Playlist("", {1}) + "<dict>" + Items({1}) +
        "</dict>" + "<dict><key>Name</key><integer>5</integer></dict>" + "<dict><key>Name</key></dict>" +
        Playlist("Rock &amp; Roll", {}) + Playlist("Caf&#233;", {1});
    cITunesLibrary library = FromText(Library(tracks, playlists));
    // "Both" carries Smart Info and Master and comes out as 2, so Master outranks Smart Info even
    // when it stands later. "All rejected" names the protected track 2 three times and still
    // counts 3, because counting does not look at the tracks. Entities in names arrive decoded.
    const std::vector<Listed> expected = {
        {u"Library", 2, 2},      {u"Podcasts", 3, 0},    {u"Smart", 1, 1}, {u"Both", 2, 0},
        {u"All rejected", 0, 3}, {u"Rock & Roll", 0, 0}, {u"Café", 0, 1},
    };
    EXPECT_EQ(ListPlaylists(library), expected);
}

// The answer tells whether the Playlists array holds a dict at all, not whether anything was put
// in the list. A file with only hidden playlists therefore answers true with an empty list, and
// both calls have to agree.
TEST_F(ITunesLibraryTest, AnswersFalseOnlyWithoutPlaylistDicts) {
    struct Case {
        const char* what;
        std::string xml;
        bool answer;
    };
    // Leaves the plist and its top dict open; each case that uses it adds the closing tags itself.
    const std::string body = "<?xml version=\"1.0\"?><plist><dict>";
    const Case cases[] = {
        {"nothing loaded", "", false},
        {"no Playlists key", body + "<key>Tracks</key><dict/></dict></plist>", false},
        {"empty Playlists array", body + "<key>Playlists</key><array/></dict></plist>", false},
        {"Playlists key without array", body + "<key>Playlists</key><dict><dict/></dict></dict></plist>",
         false},
        {"only hidden playlists", Library("", Playlist("P", {}, "<key>Party Shuffle</key><true/>")), true},
    };
    for (const Case& c : cases) {
        cITunesLibrary library = FromText(c.xml);
        // One list serves both calls, so the final count of 0 shows that neither of them added
        // anything.
        cLinkList list(true);
        EXPECT_EQ(library.GetPlaylists(list), c.answer) << c.what;
        EXPECT_EQ(library.GetPlaylistTracks(cString(u"P"), list), c.answer) << c.what;
        EXPECT_EQ(list.Count(), 0u) << c.what;
    }
}

TEST_F(ITunesLibraryTest, TracksCarryTheirTagsAndCountOnlyAcceptedEntries) {
    // Without this the lossless track 2 would be accepted for conversion and would take position
    // 2, moving the later ones.
    core::settings::kConvertMusic.Set(media::kConvertLeaveOut);
    const std::string tracks = Song(1, "Song A", "Band/a.mp3", 7) +
                               Track(2, Str("Name", "Lossless") + Str("Kind", "Apple Lossless audio file") +
                                            Str("Location", "file://localhost/music/l.m4a")) +
                               Song(3, "Song C", "c.m4a") +
                               Track(4, Str("Name", "Streamed") + Str("Kind", "Internet audio stream"));
    // Eight entries, traced in order: 1 is taken, 99 is unknown, 2 is lossless and left out, 3 is
    // taken, the fifth has no key, the sixth has a key without a value, 4 is a stream without a
    // Location, and the last is taken. That last one shows that the entry's key need not be called
    // Track ID. Three are accepted, while the playlist's count stays 8.
    const std::string entries =
        "<key>Playlist Items</key><array>" + std::string("<dict>") + Int("Track ID", 1) + "</dict><dict>" +
        Int("Track ID", 99) + "</dict><dict>" + Int("Track ID", 2) + "</dict><dict>" + Int("Track ID", 3) +
        "</dict><dict><integer>3</integer></dict><dict><key>Track ID</key></dict><dict>" +
        Int("Track ID", 4) + "</dict><dict>" + Int("Any Key", 1) + "</dict></array>";
    cITunesLibrary library = FromText(Library(tracks, "<dict>" + Str("Name", "Mix") + entries + "</dict>"));

    const std::vector<Taken> expected = {
        {u"Song A", u"Mix", 1}, {u"Song C", u"Mix", 2}, {u"Song A", u"Mix", 3}};
    EXPECT_EQ(TracksOf(library, u"Mix"), expected);
    EXPECT_EQ(ListPlaylists(library), (std::vector<Listed>{{u"Mix", 0, 8}}));

    // Asking by id works without a playlist and applies the same acceptance rules as the playlist
    // route.
    std::unique_ptr<cTrack> song = library.FindTrack("1");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->Artist().View(), u"Band");
    EXPECT_EQ(song->Album().View(), u"Album B");
    EXPECT_EQ(song->GetSize(), 1001);
    EXPECT_EQ(song->TrackNumber(), 7);
    EXPECT_EQ(std::u16string(song->GetSource()), u"/music/Band/a.mp3");
    EXPECT_EQ(song->Extension().View(), u".mp3");
    EXPECT_TRUE(song->NeedsCopy());
    // Tags the library does not give stay absent.
    std::unique_ptr<cTrack> bare =
        FromText(Library(Track(5, Str("Location", "file:///x.mp3")), "")).FindTrack("5");
    // The reader that made this track was a temporary and is gone by now, so a track must keep its
    // own values rather than point into the reader.
    ASSERT_TRUE(bare);
    // A null text means the tag was absent, which differs from an empty string. Absent numbers
    // have no such mark and read as 0.
    EXPECT_EQ(bare->Title().Text(), nullptr);
    EXPECT_EQ(bare->Artist().Text(), nullptr);
    EXPECT_EQ(bare->TrackNumber(), 0);
    EXPECT_EQ(bare->GetSize(), 0);
}

TEST_F(ITunesLibraryTest, ExtensionFollowsFirmwareVersionForEveryTrack) {
    // A null extension means that FindTrack must return no track for that file under that
    // firmware.
    struct Case {
        const char* file;
        const char16_t* firstFirmware;  // FirmwareVersion 0
        const char16_t* laterFirmware;  // 1, and any other value
    };
    // Matching ignores case and accepts further characters after a known extension, so "c.mp3x"
    // counts as .mp3, while the shorter "j.mp" matches nothing. An .m4a file is handed out as
    // .mp4, and only from firmware value 1 on.
    const Case cases[] = {
        {"a.mp3", u".mp3", u".mp3"}, {"b.MP3", u".mp3", u".mp3"}, {"c.mp3x", u".mp3", u".mp3"},
        {"d.m4a", nullptr, u".mp4"}, {"e.M4A", nullptr, u".mp4"}, {"f.wav", nullptr, u".wav"},
        {"g.m4p", nullptr, nullptr}, {"h.m4b", nullptr, nullptr}, {"i.aac", nullptr, nullptr},
        {"j.mp", nullptr, nullptr},  {"noext", nullptr, nullptr}, {"k.ogg", nullptr, nullptr},
    };
    std::string tracks;
    int id = 1;
    // Ids follow the order of the rows from 1, and the lookup loop below counts the same way. A
    // row added anywhere stays matched as long as both loops start from 1.
    for (const Case& c : cases) tracks += Song(id++, c.file, c.file);
    // One reader for all settings: the firmware is read afresh for each track.
    cITunesLibrary library = FromText(Library(tracks, ""));
    // Keeps conversion from handing out files the firmware cannot play, so that a null row really
    // means no track.
    core::settings::kConvertMusic.Set(media::kConvertLeaveOut);
    for (int firmware : {0, 1, 2}) {
        cConfig::Instance()->SetInt(u"FirmwareVersion", core::kSectionCorvane, firmware);
        id = 1;
        for (const Case& c : cases) {
            std::unique_ptr<cTrack> track = library.FindTrack(std::to_string(id++));
            const char16_t* wanted = firmware == 0 ? c.firstFirmware : c.laterFirmware;
            // Refusal is the expected result here. A track missing where one is wanted is reported
            // as a failure before the last branch dereferences it, so the remaining rows still
            // run.
            if (!wanted)
                EXPECT_FALSE(track) << c.file << " firmware " << firmware;
            else if (!track)
                ADD_FAILURE() << c.file << " left out with firmware " << firmware;
            else
                EXPECT_EQ(track->Extension().View(), wanted) << c.file << " firmware " << firmware;
        }
    }
}

// A track's dict is read key by key, and the walk stops once six known fields have been taken.
// What stands after the sixth has no effect, so the order of keys decides whether a Kind or
// Location is seen.
TEST_F(ITunesLibraryTest, KindLosslessRejectsUntilSixFieldsAreTaken) {
    const std::string loc = Str("Location", "file:///m/x.m4a");
    // In track 4 Name, Artist, Album, Size, Track Number and Location make six, so the lossless
    // Kind in seventh place is not seen and the track stays acceptable. Track 5 shows that repeats
    // count too: six Names use up the walk before its Location.
    const std::string tracks =
        Track(1, Str("Kind", "Apple Lossless audio file") + loc) +
        Track(2, loc + Str("Kind", "Apple Lossless audio file")) +
        Track(3, Str("Kind", "lossless, in small letters") + loc) +
        // The sixth field ends the walk: a later Kind or Name is not looked at.
        Track(4, Str("Name", "Six") + Str("Artist", "A") + Str("Album", "B") + Int("Size", 5) +
                     Int("Track Number", 1) + loc + Str("Kind", "Apple Lossless audio file") +
                     Str("Name", "Late")) +
        // Six fields before the Location: the track has no file and is not handed out.
        Track(5, Str("Name", "1") + Str("Name", "2") + Str("Name", "3") + Str("Name", "4") +
                     Str("Name", "5") + Str("Name", "6") + loc) +
        // A value-less key takes nothing and does not count.
        Track(6,
              "<key>Name</key><key>Name</key><key>Name</key><key>Name</key><key>Name</key><key>Name</key>" +
                  Str("Name", "Seven") + loc);
    cITunesLibrary library = FromText(Library(tracks, ""));
    // Converted by default, whatever the order of Kind and Location; left out when so chosen.
    for (const char* id : {"1", "2"}) {
        std::unique_ptr<cTrack> converted = library.FindTrack(id);
        ASSERT_TRUE(converted) << id;
        EXPECT_TRUE(converted->NeedsConversion()) << id;
        EXPECT_EQ(converted->Extension().View(), u".mp4") << id;
    }
    // Changed after the reader was built, and the next lookups already follow it: the setting is
    // consulted on each FindTrack, not once at load.
    core::settings::kConvertMusic.Set(media::kConvertLeaveOut);
    EXPECT_FALSE(library.FindTrack("1"));
    EXPECT_FALSE(library.FindTrack("2"));
    // The match on the Kind text is case-sensitive, so "lossless" in small letters does not mark
    // the file as lossless.
    EXPECT_TRUE(library.FindTrack("3"));
    std::unique_ptr<cTrack> six = library.FindTrack("4");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->Title().View(), u"Six");
    EXPECT_FALSE(library.FindTrack("5"));
    // The six value-less Name keys all find the one string after them, which makes six fields
    // before the Location is reached.
    EXPECT_FALSE(library.FindTrack("6"));
}

// Ids are looked up as key texts among the children of the Tracks dict. The first matching key
// decides, and its value is the next dict after it, even if other keys stand between.
TEST_F(ITunesLibraryTest, TrackIdsFindTheFirstKeyAndItsFollowingDict) {
    const std::string tracks =
        "<key>5</key><dict>" + Str("Name", "First") + Str("Location", "file:///a.mp3") + "</dict>" +
        "<key>5</key><dict>" + Str("Name", "Second") + Str("Location", "file:///b.mp3") + "</dict>" +
        "<key>6</key><dict>" + Str("Location", "file:///a.m4p") + "</dict>" + "<key>6</key><dict>" +
        Str("Location", "file:///b.mp3") + "</dict>" +
        // A key whose value is not a dict takes the next dict that follows.
        "<key>7</key><string>odd</string><key>8</key><dict>" + Str("Name", "Eight") +
        Str("Location", "file:///c.mp3") + "</dict>" + "<key>9</key><integer>1</integer>";
    cITunesLibrary library = FromText(Library(tracks, ""));
    std::unique_ptr<cTrack> five = library.FindTrack("5");
    ASSERT_TRUE(five);
    EXPECT_EQ(five->Title().View(), u"First");
    // The first dict for 6 points to a protected .m4p file. The refusal is final: the playable
    // second dict under the same key is not tried.
    EXPECT_FALSE(library.FindTrack("6"));
    std::unique_ptr<cTrack> seven = library.FindTrack("7");
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->Title().View(), u"Eight");
    EXPECT_TRUE(library.FindTrack("8"));
    // Only an integer follows this key and no dict comes after it, so there is nothing to take.
    EXPECT_FALSE(library.FindTrack("9"));
    EXPECT_FALSE(library.FindTrack("05"));  // ids are texts
    EXPECT_FALSE(library.FindTrack(""));
}

// A value is found by searching forward from its key for an element of the wanted type, passing
// over other elements and even other keys.
TEST_F(ITunesLibraryTest, ValuesAreTheNextElementOfTheirKind) {
    // Name passes over the integer 3 and takes "Far". Size passes over the string and the Artist
    // key and takes 12. Artist finds no string after it and stays absent.
    const std::string tracks = Track(
        1, "<key>Name</key><integer>3</integer><string>Far</string>" + Str("Location", "file:///a.mp3") +
               "<key>Size</key><string>x</string>" + "<key>Artist</key><integer>12</integer>");
    std::unique_ptr<cTrack> track = FromText(Library(tracks, "")).FindTrack("1");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->Title().View(), u"Far");
    EXPECT_EQ(track->GetSize(), 12);  // Size took the integer after the Artist key
    EXPECT_EQ(track->Artist().Text(), nullptr);
}

// Only the first child node supplies an element's text. A CDATA section counts as text and keeps
// its markup characters, and text after an inner comment is dropped.
TEST_F(ITunesLibraryTest, TextIsTheFirstChildNodeOfItsElement) {
    const std::string tracks =
        Track(1, "<key>Name</key><string><![CDATA[<Cdata> & co]]></string>" +
                     std::string("<key>Artist</key><string>a<!-- note -->b</string>") +
                     "<key><!-- note -->Album</key><string>Hidden</string>" +
                     "<key><b/>Size</key><integer>5</integer>" + Str("Location", "file:///a.mp3"));
    std::unique_ptr<cTrack> track = FromText(Library(tracks, "")).FindTrack("1");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->Title().View(), u"<Cdata> & co");
    EXPECT_EQ(track->Artist().View(), u"a");
    // The key's first child is a comment, so the key has no readable name and its value is not
    // picked up. The same happens to Size behind the empty b element.
    EXPECT_EQ(track->Album().Text(), nullptr);
    EXPECT_EQ(track->GetSize(), 0);
}

// Playlists sharing a name are all read, in file order, and numbering starts again in each. Hence
// "Three" has position 1 although it is the third result.
TEST_F(ITunesLibraryTest, PlaylistsOfOneNameAndTracksInTwoPlaylists) {
    const std::string tracks = Song(1, "One", "1.mp3") + Song(2, "Two", "2.mp3") + Song(3, "Three", "3.mp3");
    cITunesLibrary library =
        FromText(Library(tracks, Playlist("Mix", {1, 2}) + Playlist("Other", {2}) + Playlist("Mix", {3})));
    EXPECT_EQ(TracksOf(library, u"Mix"),
              (std::vector<Taken>{{u"One", u"Mix", 1}, {u"Two", u"Mix", 2}, {u"Three", u"Mix", 1}}));
    EXPECT_EQ(TracksOf(library, u"Other"), (std::vector<Taken>{{u"Two", u"Other", 1}}));
    EXPECT_TRUE(TracksOf(library, u"mix").empty());  // names compare exactly
    EXPECT_TRUE(TracksOf(library, u"Mi").empty());
}

// The name is settled from the whole dict before its entries are used: a Name after the entries
// still counts, and a dict that says Mix first and Other later does not answer to Mix.
TEST_F(ITunesLibraryTest, OnlyAPlaylistNamedSoAddsItsEntries) {
    const std::string tracks = Song(1, "One", "1.mp3") + Song(2, "Two", "2.mp3") + Song(3, "Three", "3.mp3");
    const std::string playlists = "<dict>" + Items({1}) + "</dict>" +                       // no name
                                  "<dict>" + Items({2}) + Str("Name", "Mix") + "</dict>" +  // entries first
                                  "<dict>" + Str("Name", "Mix") + Str("Name", "Other") + Items({3}) +
                                  "</dict>";
    cITunesLibrary library = FromText(Library(tracks, playlists));
    EXPECT_EQ(TracksOf(library, u"Mix"), (std::vector<Taken>{{u"Two", u"Mix", 1}}));
}

// Works on a bare track, without a reader, since the conversion happens between SetLocation and
// GetSource.
TEST_F(ITunesLibraryTest, LocationsBecomeNativePaths) {
    struct Case {
        const char* location;
        const char16_t* source;
    };
    // The file scheme is removed with or without localhost, but only in lower case. Escapes are
    // decoded when two hex digits of either case follow: "%25%2b" becomes "%+", while "%2." and
    // "%zz" stay as written. "%00" stays too, since a zero would end the path early. Bytes that do
    // not form valid UTF-8 become one U+FFFD, as with the unfinished pair E2 82, and a trailing
    // slash goes.
    const Case cases[] = {
        {"file://localhost/home/u/My%20Music/Caf%C3%A9.mp3", u"/home/u/My Music/Café.mp3"},
        {"file:///home/u/a.mp3", u"/home/u/a.mp3"},
        {"file://localhost/x/Caf\xC3\xA9.mp3", u"/x/Café.mp3"},  // left unescaped
        {"file:///x/100%25%2b.mp3", u"/x/100%+.mp3"},
        {"file:///x/a%2.mp3", u"/x/a%2.mp3"},
        {"file:///x/a%zz%", u"/x/a%zz%"},
        {"file:///x/a%00b.mp3", u"/x/a%00b.mp3"},  // never cut short
        {"file:///x/%FF.mp3", u"/x/\uFFFD.mp3"},
        {"file:///x/a%E2%82.mp3", u"/x/a\uFFFD.mp3"},
        {"file:///x/song.mp3/", u"/x/song.mp3"},
        {"FILE://localhost/x.mp3", u"FILE://localhost/x.mp3"},
        {"/plain/path.mp3", u"/plain/path.mp3"},
    };
    for (const Case& c : cases) {
        cTrack track;
        track.SetLocation(c.location);
        EXPECT_EQ(std::u16string(track.GetSource()), c.source) << c.location;
    }
}

// Limits are counted in UTF-8 bytes, while the results are compared as UTF-16. A character that
// does not fit is dropped whole, together with everything after it.
TEST_F(ITunesLibraryTest, TextsAreCutWithoutSplittingACharacter) {
    const std::string name62(62, 'n');
    // 510 letters plus the three bytes of the euro sign make 513, over the limit of 511, so the
    // title ends at 510.
    const std::string title =
        std::string(510, 't') + "\xE2\x82\xAC";  // the euro sign would end past 511 bytes
    const std::string tracks = Track(
        1, Str("Name", title) + Str("Artist", std::string(600, 'a')) + Str("Location", "file:///a.mp3"));
    // The two-byte character after 62 letters does not fit the shorter limit for playlist names,
    // so it goes along with "tail" and 62 letters remain.
    cITunesLibrary library = FromText(Library(tracks, Playlist(name62 + "\xC3\xA9" + "tail", {1})));
    std::vector<Listed> listed = ListPlaylists(library);
    ASSERT_EQ(listed.size(), 1u);
    const std::u16string cutName(62, u'n');
    EXPECT_EQ(listed[0].name, cutName);
    // The cut name is the one the Music page saves, and it finds the playlist again.
    std::vector<Taken> taken = TracksOf(library, cutName.c_str());
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].title, std::u16string(510, u't'));
    std::unique_ptr<cTrack> track = library.FindTrack("1");
    ASSERT_TRUE(track);
    // With single-byte letters the limit is used to the full: 600 are cut to exactly 511.
    EXPECT_EQ(track->Artist().Length(), 511u);
}

// Numbers are read leniently: leading blanks and a plus sign are accepted, reading stops at the
// first character that is no digit, and text without digits gives 0. Track numbers beyond 32 bits
// are held at the nearest limit instead of wrapping round.
TEST_F(ITunesLibraryTest, AbsurdNumbersAreHeldInRange) {
    const std::string loc = Str("Location", "file:///a.mp3");
    const std::string tracks =
        Track(1, loc +
                     "<key>Size</key><integer>4294967301</integer><key>Track Number</key><integer>"
                     "-99999999999999999999999</integer>") +
        Track(2, loc +
                     "<key>Size</key><integer>  +3000000000x</integer><key>Track Number</key><integer>"
                     "99999999999999999999999</integer>") +
        Track(3, loc + "<key>Size</key><integer>abc</integer><key>Track Number</key><integer>12.7</integer>");
    cITunesLibrary library = FromText(Library(tracks, ""));
    std::unique_ptr<cTrack> one = library.FindTrack("1"), two = library.FindTrack("2"),
                            three = library.FindTrack("3");
    ASSERT_TRUE(one && two && three);
    // The value is 2^32 + 5, so a size squeezed through 32 bits would show up as 5.
    EXPECT_EQ(one->GetSize(), 4294967301);  // whole: sizes are 64-bit
    EXPECT_EQ(one->TrackNumber(), INT32_MIN);
    EXPECT_EQ(static_cast<uint32_t>(two->GetSize()), 3000000000u);
    EXPECT_EQ(two->TrackNumber(), INT32_MAX);
    EXPECT_EQ(three->GetSize(), 0);
    EXPECT_EQ(three->TrackNumber(), 12);
}

// Damaged, truncated or oddly shaped files must neither crash the reader nor yield a track.
// Playlists may still be listed for some of them.
TEST_F(ITunesLibraryTest, HostileInputsYieldNothing) {
    const std::string good = Library(Song(1, "One", "1.mp3"), Playlist("Mix", {1}));
    // 100000 nested dicts that are never closed; code that recursed once per level could run out
    // of stack here.
    std::string deep = "<?xml version=\"1.0\"?><plist><dict><key>Playlists</key><array>";
    for (int i = 0; i < 100000; ++i) deep += "<dict>";
    std::string nulls = good;
    nulls[nulls.size() / 2] = '\0';
    // Each key has no array after it. A search that ran from every key to the end of the dict
    // would take over a billion steps for 50000 keys, so this case also shows up as a very slow
    // run.
    std::string repeatedKeys = "<?xml version=\"1.0\"?><plist><dict><key>Playlists</key><array><dict>";
    for (int i = 0; i < 50000; ++i) repeatedKeys += "<key>Playlist Items</key>";
    repeatedKeys += "</dict></array></dict></plist>";
    // A case belongs here only if it must not yield track 1. The third entry gives its length
    // because it holds zero bytes that would otherwise end it. In the last one the entity b
    // expands to 50 letters and is used three times, giving a name of 150.
    const std::string cases[] = {
        "",
        "not xml at all",
        std::string("\xFF\xFE\x00<\x00", 5),
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 3),
        nulls,
        // Without the declaration the plist is the first top-level node, which is skipped.
        good.substr(good.find("<plist")),
        "<?xml version=\"1.0\"?><plist><array><key>Playlists</key><array/></array></plist>",
        "<?xml "
        "version=\"1.0\"?><plist><dict><key>Tracks</key><array/><key>Playlists</key><dict/></dict></plist>",
        "<?xml version=\"1.0\"?><plist><dict><key>Playlists</key></dict></plist>",
        "<?xml version=\"1.0\"?><plist><dict><key><b>Playlists</b></key><array><dict>" + Str("Name", "Mix") +
            "</dict></array></dict></plist>",
        deep,
        repeatedKeys,
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
        "<plist><dict><key>Playlists</key><array><dict><key>Name</key><string>&b;&b;&b;</string></dict></"
        "array>"
        "</dict></plist>",
    };
    for (const std::string& xml : cases) {
        cITunesLibrary library = FromText(xml);
        cLinkList playlists(true), tracks(true);
        library.GetPlaylists(playlists);
        // Whatever a broken file lists, asking for it hands out no track of this library.
        for (auto* playlist : core::Each<cPlaylist>(playlists))
            library.GetPlaylistTracks(playlist->Name(), tracks);
        // Asks for the name directly as well, since a damaged file may list no playlist for the
        // loop above to use.
        library.GetPlaylistTracks(cString(u"Mix"), tracks);
        // Messages show only the first 80 characters, as some of these inputs run to hundreds of
        // kilobytes.
        EXPECT_FALSE(library.FindTrack("1")) << xml.substr(0, 80);
        EXPECT_EQ(tracks.Count(), 0u) << xml.substr(0, 80);
    }
}

// Goes through the reader's own search for the file, the Music folder before Documents. The steps
// build on each other, each changing the files left by the one before.
TEST_F(ITunesLibraryTest, LocatesTheLibraryInTheMusicFolderFirst) {
    const auto musicFile = world.Home() / "Music/iTunes/iTunes Music Library.xml";
    const auto docsFile = world.Home() / "Documents/My Music/iTunes/iTunes Music Library.xml";
    const auto logFile = world.Root() / "log.txt";
    // The log path is global and is put back on the last line. The checks here are EXPECTs, which
    // carry on after a failure; an ASSERT would return early and leave the path pointing into this
    // test's world.
    const std::string oldLog = core::LogPath();
    core::SetLogPath(logFile.string());
    cConfig::Instance()->SetBool(u"DebugMode", core::kSectionCorvane, true);
    // Builds a new reader on each call, because the files change between calls and the search
    // belongs to construction.
    auto names = [] {
        cITunesLibrary library;
        std::vector<std::u16string> out;
        for (const Listed& p : ListPlaylists(library)) out.push_back(p.name);
        return out;
    };

    TestWorld::WriteFile(musicFile, Library("", Playlist("From Music", {})));
    TestWorld::WriteFile(docsFile, Library("", Playlist("From Documents", {})));
    EXPECT_EQ(names(), std::vector<std::u16string>{u"From Music"});
    TestWorld::WriteFile(musicFile, "<plist><dict>");  // not well-formed: the other place is tried
    EXPECT_EQ(names(), std::vector<std::u16string>{u"From Documents"});
    // Falling back from a malformed file to the second place counts as success and writes nothing
    // to the log.
    EXPECT_FALSE(std::filesystem::exists(logFile));
    std::filesystem::remove(musicFile);
    std::filesystem::remove(docsFile);
    std::filesystem::create_directories(docsFile);  // a folder of that name is no library
    EXPECT_TRUE(names().empty());
    // Compares the whole log, so the message has to appear exactly once, after neither place gave
    // a library.
    EXPECT_EQ(TestWorld::ReadFile(logFile), "Unable to locate iTunes xml file\r\n");

    cITunesLibrary byPath(std::u16string(u"/nonexistent/library.xml"));
    EXPECT_FALSE(byPath.IsLoaded());
    core::SetLogPath(oldLog);
}

namespace {

// What a reader hands out for every id it might be asked: each track's tags and source.
std::vector<std::string> Everything(cITunesLibrary& library) {
    std::vector<std::string> out;
    // The load state comes first, so two readers that both hand out nothing still differ if only
    // one of them loaded.
    out.push_back(library.IsLoaded() ? "loaded" : "not loaded");
    for (const Listed& p : ListPlaylists(library)) out.push_back(platform::ToUtf8(p.name));
    // Covers the ids used by the shapes below, the blank ones included, plus "x", which no shape
    // defines.
    for (const char* id : {"1", "2", "3", "4", "5", " ", "  ", "x"}) {
        std::unique_ptr<cTrack> t = library.FindTrack(id);
        out.push_back(std::string(id) + ": " +
                      (t ? platform::ToUtf8(t->Title().View()) + "|" + platform::ToUtf8(t->GetSource()) +
                               "|" + std::to_string(t->GetSize())
                         : "none"));
    }
    return out;
}

}  // namespace

// An ordinary library is read without a node for its tracks, each track's dict parsed when
// it is asked for; a comment in the Tracks dict makes the reader parse the whole file. Both
// ways hand out the same for Tracks dicts of every shape the fast way takes, and the fast way
// never takes a Tracks dict that the library's structure does not name.
TEST_F(ITunesLibraryTest, TracksReadAloneGiveWhatTheWholeParseGives) {
    const std::string song = Str("Location", "file:///s.mp3");
    const std::string shapes[] = {
        Song(1, "One", "1.mp3") + Song(2, "Two &amp; more", "2.mp3"),
        // Keys without a dict take the next one; a key that repeats keeps its first dict.
        "<key>1</key><key>2</key><dict >" + Str("Name", "Shared") + song + "</dict><key>1</key><dict>" +
            Str("Name", "Later") + song + "</dict><key>3</key>",
        // Empty elements, blanks as ids, nested values, text between the entries.
        "<key/><dict/><key>4</key><dict/>stray text<key> </key><dict>" + Str("Name", "Blank") + song +
            "</dict><key>  <b/></key><dict>" + Str("Name", "Not an id") + song + "</dict>",
        "<key>5</key><dict><key>Extra</key><dict><key>Name</key><string>Inner</string></dict>" +
            Str("Name", "Outer") + "<key>Tags</key><array><string>a</string></array>" + song + "</dict>",
        "<key>1</key>\n<dict>\n\t" + Str("Name", "Line\nbreaks") + "\n" + song + "</dict>",
        "<key>1</key><dict/ >",  // not a tag the fast way takes: parsed whole
        "<key>1</key><dict>",    // never closed
        "<key>1</key></dict>",   // closes what is not open
        "<key>1</key><dict><string>x</b></dict>",
    };
    for (const std::string& tracks : shapes) {
        SCOPED_TRACE(tracks);
        const std::string xml = Library(tracks, Playlist("Mix", {1, 2}));
        std::string commented = xml;
        // The searched text is 24 characters long, so the empty comment becomes the first child of
        // the Tracks dict. Library has to keep writing exactly this text, line break included, or
        // the insertion lands somewhere else.
        commented.insert(commented.find("<key>Tracks</key>\n<dict>") + 24, "<!---->");
        cITunesLibrary fast = FromText(xml), whole = FromText(commented);
        // Compares the two ways with each other, not with fixed values. For the malformed shapes
        // it is enough that both give the same answer.
        EXPECT_EQ(Everything(fast), Everything(whole));
    }

    // A playlist holds a "Tracks" key of its own before the library's: the library's tracks
    // are still the ones handed out.
    std::string decoy = Library(Song(1, "Real", "r.mp3"), "");
    // Puts the playlist ahead of the library's own Tracks key, so a plain text search for the
    // first Tracks key would end up at the decoy.
    decoy.insert(decoy.find("<key>Major Version</key>"),
                 "<key>Playlists</key><array><dict>" + Str("Name", "Mix") + "<key>Tracks</key><dict>" +
                     Song(1, "Decoy", "d.mp3") + "</dict></dict></array>");
    cITunesLibrary library = FromText(decoy);
    std::unique_ptr<cTrack> track = library.FindTrack("1");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->Title().View(), u"Real");

    // A file in another encoding is read whole, as the parser converts it.
    std::string latin = Library(Song(1, "Caf\xE9", "c.mp3"), "");
    // The byte E9 is an accented e in ISO-8859-1 but incomplete as UTF-8, so the declaration has
    // to name the encoding for the title to be read correctly.
    latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
    track = FromText(latin).FindTrack("1");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->Title().View(), u"Caf\u00E9");
}

// A large playlist's tracks are read on several threads: they come back in the playlist's
// order, rejected and unknown entries left out and the positions counting only those taken,
// as when they are found one by one.
TEST_F(ITunesLibraryTest, ALargePlaylistKeepsItsOrderAndItsGaps) {
    constexpr int kTracks = 12000;
    // The array is left open here and closed where the library is put together below.
    std::string tracks, entries = "<key>Playlist Items</key><array>";
    std::vector<Taken> expected;
    for (int id = 1; id <= kTracks; ++id) {
        // Every seventh a file the PSP neither plays nor converts; every eleventh entry unknown.
        const bool playable = id % 7 != 0;
        tracks += Song(id, "T" + std::to_string(id), std::to_string(id) + (playable ? ".mp3" : ".txt"));
        // An unknown entry gets an id past the last track: entry 11 asks for 12011.
        entries += "<dict>" + Int("Track ID", id % 11 == 0 ? kTracks + id : id) + "</dict>";
        // Positions grow only with accepted tracks. Tracks 1 to 6 take positions 1 to 6, 7 is
        // dropped, 8 takes position 7, and after the gap at 11 track 12 takes position 10. In all
        // 9351 tracks remain.
        if (playable && id % 11 != 0)
            expected.push_back({u"T" + platform::FromUtf8(std::to_string(id)), u"Big",
                                static_cast<int32_t>(expected.size() + 1)});
    }
    cITunesLibrary library =
        FromText(Library(tracks, "<dict>" + Str("Name", "Big") + entries + "</array></dict>"));
    EXPECT_EQ(TracksOf(library, u"Big"), expected);
    // The reader still answers single lookups after the large read.
    std::unique_ptr<cTrack> one = library.FindTrack("8");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Title().View(), u"T8");
}

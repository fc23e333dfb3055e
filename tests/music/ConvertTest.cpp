// Songs the PSP cannot play: the decision, the conversion with the real ffmpeg (checked with
// the real ffprobe), the cache, cancel and damaged files, and a whole sync through corvane-cli.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/LinkList.h"
#include "core/Settings.h"
#include "media/MusicCache.h"
#include "media/MusicFormats.h"
#include "media/Track.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "sync/SyncRun.h"
#include "tests/music/LibraryXml.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace media;
using namespace syncing;
using testsupport::TestWorld;

namespace {

// Runs the command through the shell and returns its standard output alone. Error text comes along
// only when the command itself ends in 2>&1, and the exit status is dropped, so callers judge
// success by the text or by the files left behind. A pipe that cannot be opened gives an empty
// string.
std::string Capture(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Makes a song with ffmpeg from a generated tone: tags always, a PNG cover where asked.
void MakeSong(const fs::path& path, const std::string& codec, double seconds, bool cover = false,
              const std::string& title = "Tone") {
    fs::create_directories(path.parent_path());
    std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds);
    // The cover is a second input of one red frame. With two inputs the streams are mapped by
    // hand, and the attached_pic disposition marks the picture as a cover, which is what the tests
    // later look for.
    if (cover)
        command +=
            " -f lavfi -i color=c=red:s=32x32:d=1 -frames:v 1 -map 0:a -map 1:v -c:v png"
            " -disposition:v attached_pic";
    // The codec goes in unquoted on purpose of use: a caller may add options behind it, as
    // "pcm_s16be -write_id3v2 1" does. Title and path are quoted because they may hold spaces or
    // other shell characters.
    command += " -metadata " + platform::ShellQuote("title=" + title) +
               " -metadata artist=Band -metadata album=Record -metadata track=7 -c:a " + codec + " " +
               platform::ShellQuote(path.string()) + " 2>&1";
    const std::string out = Capture(command);
    // A fatal assertion needs a function that returns void, and it leaves only this helper, not
    // the calling test. The captured output tells why ffmpeg made no file.
    ASSERT_TRUE(fs::exists(path)) << command << "\n" << out;
}

// What ffprobe says of a file: "stream.codec_name=aac", "format.tag.title=Tone", ...
std::multimap<std::string, std::string> Probe(const std::string& path) {
    // A multimap, because the stream number is cut from the key: a song with a cover has two
    // streams, and both give a "stream.codec_name".
    std::multimap<std::string, std::string> fields;
    const std::string out = Capture(
        "ffprobe -v error -show_entries "
        "stream=codec_name,profile:stream_disposition=attached_pic:format_tags "
        "-of flat " +
        platform::ShellQuote(path));
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // A last line without a newline still counts; at then lands one past the end and stops the
        // loop.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        // The split is at the first equals sign, so a value may hold further ones.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // streams.stream.0.codec_name -> stream.codec_name; format.tags.title -> tag.title
        if (key.rfind("streams.stream.", 0) == 0) key = "stream." + key.substr(key.find('.', 15) + 1);
        // rfind with position 0 is a test for a prefix. "format.tags." is 12 characters long, so
        // "format.tags.title" leaves "title" and becomes "tag.title".
        if (key.rfind("format.tags.", 0) == 0) key = "tag." + key.substr(12);
        // The flat format puts text in quotes and leaves numbers bare: "aac" loses its quotes,
        // while the 1 of attached_pic stays as it is.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        fields.emplace(key, value);
    }
    return fields;
}

// True when at least one entry under key has this value. With a cover present the audio codec is
// found whichever stream comes first; a missing key gives an empty range and so false.
bool Has(const std::multimap<std::string, std::string>& fields, const std::string& key,
         const std::string& value) {
    auto range = fields.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == value) return true;
    return false;
}

// Gives each test its own home, stick and music cache inside a temporary world, and the steps of a
// sync up to the conversion: AddTrack plans a song into a list, Settings makes the matching run
// settings, and ConvertSongs then works on both. PATH and XDG_CACHE_HOME belong to the whole
// process, so they are put back after each test.
class ConvertTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order they are declared.
    TestWorld world;
    fs::path music = world.Home() / "Music";
    fs::path stick = world.Root() / "stick";
    fs::path cache = world.Root() / "cache" / "corvane" / "music";
    // getenv gives null for an unset variable, and a std::string must not be made from null.
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override { setenv("XDG_CACHE_HOME", (world.Root() / "cache").c_str(), 1); }
    // Tests point PATH at folders without ffmpeg. Restoring it here also covers a test that a
    // fatal assertion ended before its own restore.
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("XDG_CACHE_HOME");
    }

    // Choice and firmware should be the same as those given to AddTrack, so that the run and the
    // plan its tracks carry agree. Firmware 1 plays AAC as well as MP3; 0 stands for 1.xx.
    cRunSettings Settings(int32_t choice = kDefaultConvertChoice, int32_t firmware = 1) {
        cRunSettings s;
        s.convertMusic = choice;
        s.firmwareVersion = firmware;
        return s;
    }
    // A track of path as a source would make it, planned for firmware and choice.
    cTrack* AddTrack(core::cLinkList& items, const fs::path& path, int32_t choice = kDefaultConvertChoice,
                     int32_t firmware = 1) {
        auto* track = new cTrack();
        track->SetSource(platform::FromUtf8(path.string()).c_str());
        // The plan comes from the path alone at this point, so a track may name a file that does
        // not exist. Several tests use that to see what the conversion makes of a missing song.
        track->TakePlan(PlanSong(path.string(), firmware, choice));
        items.Add(track);
        return track;
    }
    // The folder is created only when something is converted, and iterating a missing folder would
    // throw, so no folder counts as no files. Unfinished .part files are listed too.
    std::vector<fs::path> CacheFiles() {
        std::vector<fs::path> files;
        if (fs::is_directory(cache))
            for (auto& e : fs::directory_iterator(cache)) files.push_back(e.path());
        return files;
    }
    // Before the conversion this is the song's own path, afterwards that of the converted file in
    // the cache; a song that is copied or failed keeps its own.
    std::string SourceOf(cTrack* track) { return platform::ToUtf8(track->GetSource()); }
};

TEST_F(ConvertTest, OneDecisionForEverySongByFirmwareChoiceAndCodec) {
    const cConvertFormat aac192{eAudioCodec::kAac, 192}, mp3_192{eAudioCodec::kMp3, 192};
    struct Case {
        std::string path;
        int32_t firmware, choice;
        eSongAction action;
        // Null for a song that is left out, since it gets no file on the stick.
        const char16_t* extension;
        cConvertFormat format;
        bool checkCodec = false;
    };
    // None of these files exists: the plan is made from the name. The file URL with %20 and .OGG
    // shows that URLs are taken and that case does not matter, and /m/flac/noext that a folder's
    // name is not mistaken for an extension.
    const Case cases[] = {
        {"/m/a.mp3", 1, kDefaultConvertChoice, eSongAction::kCopy, u".mp3", {}},
        {"/m/a.wav", 1, kDefaultConvertChoice, eSongAction::kCopy, u".wav", {}},
        {"/m/a.flac", 1, kDefaultConvertChoice, eSongAction::kConvert, u".mp4", aac192},
        {"file:///m/a%20b.OGG", 1, kDefaultConvertChoice, eSongAction::kConvert, u".mp4", aac192},
        {"/m/a.opus", 2, kConvertAac256, eSongAction::kConvert, u".mp4", {eAudioCodec::kAac, 256}},
        {"/m/a.flac", 1, kConvertMp3_320, eSongAction::kConvert, u".mp3", {eAudioCodec::kMp3, 320}},
        {"/m/a.flac", 1, kConvertLeaveOut, eSongAction::kLeaveOut, nullptr, {}},
        {"/m/a.flac", 1, 42, eSongAction::kConvert, u".mp4", aac192},  // out of range: the default
        // Firmware 1.xx plays MP3 alone: AAC choices become MP3, and AAC or WAV are converted.
        {"/m/a.flac", 0, kConvertAac192, eSongAction::kConvert, u".mp3", mp3_192},
        {"/m/a.wav", 0, kConvertAac192, eSongAction::kConvert, u".mp3", mp3_192},
        {"/m/a.m4a", 0, kConvertAac192, eSongAction::kConvert, u".mp3", mp3_192},
        {"/m/a.mp3", 0, kConvertAac192, eSongAction::kCopy, u".mp3", {}},
        // An .m4a may be AAC or Apple Lossless: its codec is read before the sync compares.
        {"/m/a.m4a", 1, kDefaultConvertChoice, eSongAction::kCopy, u".mp4", {}, true},
        // What nothing can convert, or is no song, is left out.
        {"/m/protected.m4p", 1, kDefaultConvertChoice, eSongAction::kLeaveOut, nullptr, {}},
        {"/m/notes.txt", 1, kDefaultConvertChoice, eSongAction::kLeaveOut, nullptr, {}},
        {"/m/flac/noext", 1, kDefaultConvertChoice, eSongAction::kLeaveOut, nullptr, {}},
    };
    for (const Case& c : cases) {
        const cSongPlan plan = PlanSong(c.path, c.firmware, c.choice);
        const std::string what =
            c.path + " firmware " + std::to_string(c.firmware) + " choice " + std::to_string(c.choice);
        EXPECT_EQ(plan.action, c.action) << what;
        // Null becomes an empty string on both sides, so the texts are compared and not the
        // pointers.
        EXPECT_EQ(plan.extension ? std::u16string(plan.extension) : u"", c.extension ? c.extension : u"")
            << what;
        EXPECT_EQ(plan.checkCodec, c.checkCodec) << what;
        // A format has a meaning only for a conversion; the other rows leave it at its default and
        // it is not compared.
        if (c.action == eSongAction::kConvert) {
            EXPECT_EQ(plan.format, c.format) << what;
        }
    }
    // The codec decides: AAC (or boxes that cannot be read) is copied, anything else converted.
    EXPECT_EQ(PlanByCodec(FourCc("mp4a"), 1, kDefaultConvertChoice).action, eSongAction::kCopy);
    // Codec 0 means none could be read. Such a file is copied as it is instead of being refused.
    EXPECT_EQ(PlanByCodec(0, 1, kDefaultConvertChoice).action, eSongAction::kCopy);
    EXPECT_EQ(PlanByCodec(FourCc("alac"), 1, kDefaultConvertChoice).format, aac192);
    EXPECT_EQ(PlanByCodec(FourCc("alac"), 1, kConvertLeaveOut).action, eSongAction::kLeaveOut);
}

// All three songs end in .m4a and so start with the same plan, a copy with the codec still to be
// checked. ConvertSongs does that check: AAC stays, Apple Lossless is converted or dropped as the
// choice says, and a missing file yields no codec and is kept as a copy.
TEST_F(ConvertTest, M4aIsJudgedByItsCodecNotItsName) {
    MakeSong(music / "aac.m4a", "aac", 0.3);
    MakeSong(music / "lossless.m4a", "alac", 0.3);
    // The default choice comes first, so the converted lossless song is already in the cache when
    // the second pass runs. Leaving out must still win over a cached result.
    for (int32_t choice : {int32_t{kDefaultConvertChoice}, int32_t{kConvertLeaveOut}}) {
        core::cLinkList items(true);
        cTrack* aac = AddTrack(items, music / "aac.m4a", choice);
        AddTrack(items, music / "lossless.m4a", choice);
        cTrack* missing = AddTrack(items, music / "missing.m4a", choice);
        cSyncRun run(stick.u16string(), Settings(choice));
        ConvertSongs(run, items);
        EXPECT_EQ(SourceOf(aac), (music / "aac.m4a").string());  // copied as it is
        EXPECT_EQ(SourceOf(missing), (music / "missing.m4a").string());
        std::vector<std::string> sources;
        // Read from the list and not from a kept pointer, because the lossless track may have been
        // taken out of it.
        for (cTrack* track : core::Each<cTrack>(items)) sources.push_back(SourceOf(track));
        if (choice == kConvertLeaveOut) {
            EXPECT_EQ(sources.size(), 2u);  // Apple Lossless left out
        } else {
            // Fatal, since the next lines index the list. The order is that of adding, so the
            // lossless song is at 1.
            ASSERT_EQ(sources.size(), 3u);
            EXPECT_EQ(fs::path(sources[1]).parent_path(), cache);
            EXPECT_TRUE(Has(Probe(sources[1]), "stream.codec_name", "aac"));
        }
    }
}

TEST_F(ConvertTest, Mp4CodecIsReadFromTheBoxesWhereverMoovLies) {
    MakeSong(music / "end.m4a", "alac", 0.3);  // ffmpeg writes moov after the data
    const std::string end = (music / "end.m4a").string(), start = (music / "start.m4a").string();
    // Copies the audio unchanged and only moves moov to the front, so both files must give the
    // same codec.
    Capture("ffmpeg -nostdin -v error -y -i " + platform::ShellQuote(end) + " -c copy -movflags +faststart " +
            platform::ShellQuote(start));
    for (const std::string& file : {end, start}) {
        // The codec is read in two ways, from a file by path and from bytes in memory, and the two
        // must agree.
        EXPECT_EQ(Mp4FileAudioCodec(file), FourCc("alac")) << file;
        const std::string bytes = TestWorld::ReadFile(file);
        EXPECT_EQ(Mp4AudioCodec(bytes), FourCc("alac")) << file;
        // Cut anywhere, the boxes give no codec or the right one, never a wrong one.
        for (size_t cut = 0; cut < bytes.size(); cut += 97) {
            // The cuts fall at 0, 97, 194 and so on, starting with no bytes at all. A view spares
            // a copy of the file for each cut.
            const uint32_t codec = Mp4AudioCodec(std::string_view(bytes).substr(0, cut));
            EXPECT_TRUE(codec == 0 || codec == FourCc("alac")) << file << " cut at " << cut;
        }
    }
    // A file that cannot be opened gives 0, the same answer as unreadable boxes, which PlanByCodec
    // turns into a copy.
    EXPECT_EQ(Mp4FileAudioCodec((world.Root() / "nothing.m4a").string()), 0u);
}

TEST_F(ConvertTest, EachFormatArrivesAsAacInMp42WithItsTagsAndCover) {
    struct Case {
        const char* file;
        // Handed to MakeSong as it stands, so it may carry options: AIFF needs -write_id3v2 to
        // hold the tags checked below.
        const char* codec;
        bool cover;
    };
    // Ogg Vorbis and Opus keep their tags on the stream; ffmpeg writes no cover into them.
    const Case cases[] = {{"a.flac", "flac", true},
                          {"b.ogg", "libvorbis", false},
                          {"c.opus", "libopus", false},
                          {"d.m4a", "alac", true},
                          {"e.aiff", "pcm_s16be -write_id3v2 1", false}};
    core::cLinkList items(true);
    std::vector<cTrack*> tracks;
    for (const Case& c : cases) {
        // The é in the title shows that text outside ASCII comes through the conversion whole.
        MakeSong(music / c.file, c.codec, 1.0, c.cover, std::string("Tone ") + c.file + " é");
        tracks.push_back(AddTrack(items, music / c.file));
    }
    cSyncRun run(stick.u16string(), Settings());
    ConvertSongs(run, items);
    // Still true after the conversion: it tells what the plan asked for, not whether work is left.
    for (size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(tracks[i]->NeedsConversion()) << cases[i].file;
    // The message is built only when the check fails, so the first element is not touched while
    // the list is empty.
    EXPECT_TRUE(run.Failures().empty()) << platform::ToUtf8(run.Failures()[0].reason);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string converted = SourceOf(tracks[i]);
        EXPECT_EQ(fs::path(converted).parent_path(), cache) << c.file;
        // The track now has two paths: its source is the cached file that gets copied, while the
        // original stays known as the song it came from.
        EXPECT_EQ(platform::ToUtf8(tracks[i]->OriginalSource().View()), (music / c.file).string());
        // The size must be that of the converted file, as this is what will be written to the
        // stick.
        EXPECT_EQ(tracks[i]->GetSize(), static_cast<int64_t>(fs::file_size(converted))) << c.file;
        const auto probe = Probe(converted);
        EXPECT_TRUE(Has(probe, "stream.codec_name", "aac")) << c.file;
        EXPECT_TRUE(Has(probe, "stream.profile", "LC")) << c.file;
        EXPECT_TRUE(Has(probe, "tag.major_brand", "mp42")) << c.file;
        EXPECT_TRUE(Has(probe, "tag.title", std::string("Tone ") + c.file + " é")) << c.file;
        EXPECT_TRUE(Has(probe, "tag.artist", "Band")) << c.file;
        EXPECT_TRUE(Has(probe, "tag.album", "Record")) << c.file;
        EXPECT_TRUE(Has(probe, "tag.track", "7")) << c.file;
        // Checked both ways: a cover has to survive, and a song without one must not gain one.
        EXPECT_EQ(Has(probe, "stream.disposition.attached_pic", "1"), c.cover) << c.file;
    }
    // Nothing of the work is left beside the results.
    EXPECT_EQ(CacheFiles().size(), std::size(cases));
}

TEST_F(ConvertTest, Mp3KeepsTagsAndCoverAndAPlaylistTwiceIsConvertedOnce) {
    MakeSong(music / "a.flac", "flac", 1.0, true);
    core::cLinkList items(true);
    cTrack* first = AddTrack(items, music / "a.flac", kConvertMp3_320);
    cTrack* again = AddTrack(items, music / "a.flac", kConvertMp3_320);
    cSyncRun run(stick.u16string(), Settings(kConvertMp3_320));
    // The counter keeps running through the whole process, so only the difference says what this
    // run started.
    const uint64_t before = SongConversionsStarted();
    ConvertSongs(run, items);
    EXPECT_EQ(SongConversionsStarted() - before, 1u);
    // Both tracks share one cached file, so neither may be treated as its sole owner.
    EXPECT_EQ(SourceOf(first), SourceOf(again));
    EXPECT_EQ(fs::path(SourceOf(first)).extension(), ".mp3");
    const auto probe = Probe(SourceOf(first));
    EXPECT_TRUE(Has(probe, "stream.codec_name", "mp3"));
    EXPECT_TRUE(Has(probe, "stream.disposition.attached_pic", "1"));
    EXPECT_TRUE(Has(probe, "tag.title", "Tone"));
    EXPECT_TRUE(Has(probe, "tag.track", "7"));
    // Only the first audio stream is asked for; the cover is a stream as well and would add a line
    // of its own.
    const std::string rate =
        Capture("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 " +
                platform::ShellQuote(SourceOf(first)));
    EXPECT_EQ(std::stoi(rate), 320000);
}

TEST_F(ConvertTest, CacheIsReusedWithoutFfmpegAndKeyedByTimeAndFormat) {
    MakeSong(music / "a.flac", "flac", 0.5);
    // Each call builds a new list and a new run, so nothing but the cache on disk carries over
    // from one to the next. The time is returned with the path because the sync compares both.
    auto convert = [&](int32_t choice) {
        core::cLinkList items(true);
        cTrack* track = AddTrack(items, music / "a.flac", choice);
        cSyncRun run(stick.u16string(), Settings(choice));
        ConvertSongs(run, items);
        EXPECT_TRUE(run.Failures().empty());
        return std::make_pair(SourceOf(track), track->GetSourceTime());
    };
    const auto cold = convert(kDefaultConvertChoice);
    // No ffmpeg to be found: a warm cache needs none and starts nothing.
    fs::create_directories(world.Root() / "empty");
    // An empty folder as the whole search path: starting ffmpeg would fail and show up as a
    // failure inside convert.
    setenv("PATH", (world.Root() / "empty").c_str(), 1);
    const uint64_t before = SongConversionsStarted();
    const auto warm = convert(kDefaultConvertChoice);
    EXPECT_EQ(SongConversionsStarted(), before);
    EXPECT_EQ(warm, cold);  // the same file with the same time: the stick's copy stays current
    setenv("PATH", savedPath.c_str(), 1);

    // Another format, or the song changed since: converted anew, under another name.
    const auto mp3 = convert(kConvertMp3_128);
    EXPECT_NE(mp3.first, cold.first);
    fs::last_write_time(music / "a.flac", fs::last_write_time(music / "a.flac") + std::chrono::seconds(5));
    // The song's contents are the same and only its time moved by five seconds, so a new name here
    // proves that the time is part of the key.
    const auto edited = convert(kDefaultConvertChoice);
    EXPECT_NE(edited.first, cold.first);
    // Counted from before the warm run: none for that one, one for the MP3 and one for the changed
    // song.
    EXPECT_EQ(SongConversionsStarted() - before, 2u);
}

TEST_F(ConvertTest, TrimDropsTheLeastRecentlyUsedButNeverWhatTheRunUses) {
    fs::create_directories(cache);
    // Writes a 1,000-byte file and sets both its access and its modification time into the past,
    // so its age is the same by either.
    auto make = [&](const char* name, int64_t usedSecondsAgo) {
        const fs::path path = cache / name;
        TestWorld::WriteFile(path, std::string(1000, 'x'));
        const timespec now{static_cast<time_t>(std::time(nullptr) - usedSecondsAgo), 0};
        const timespec times[2] = {now, now};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path.string();
    };
    const std::string oldest = make("a.mp4", 500), older = make("b.mp4", 400), newer = make("c.mp3", 300),
                      newest = make("d.mp4", 10);
    // Work files have a leading dot and end in .part. One two hours old is taken for a leftover
    // and removed, while one ten seconds old may belong to a conversion still running and is
    // spared.
    const std::string deadWork = make(".e.mp4.1-0.part", 7200), liveWork = make(".f.mp4.2-0.part", 10);
    // 4,000 bytes of songs, 2,500 allowed: the oldest is in use, so the next two go.
    TrimMusicCache(cache.string(), 2500, {oldest});
    EXPECT_TRUE(fs::exists(oldest));
    // Without b 3,000 bytes remain, still over 2,500, so c goes too. The 2,000 then left are
    // within the limit, and d stays.
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(newest));
    EXPECT_FALSE(fs::exists(deadWork));
    EXPECT_TRUE(fs::exists(liveWork));
    // A limit below what the run uses keeps what it uses.
    TrimMusicCache(cache.string(), 0, {oldest, newest});
    EXPECT_TRUE(fs::exists(oldest));
    EXPECT_TRUE(fs::exists(newest));
}

TEST_F(ConvertTest, CancelEndsFfmpegAtOnceAndLeavesNoPartialFile) {
    // Fifteen minutes of sound, long enough for the cancel to arrive while ffmpeg is still at
    // work.
    MakeSong(music / "long.flac", "flac", 900);
    core::cLinkList items(true);
    cTrack* track = AddTrack(items, music / "long.flac");
    cSyncRun run(stick.u16string(), Settings());
    // ConvertSongs returns only when it is done, so it runs beside the test. It holds run and
    // items by reference; the track and the failures are read only after the join.
    std::thread sync([&] { ConvertSongs(run, items); });
    // A .part file with bytes in it proves that ffmpeg has started and is writing, so the cancel
    // meets a running process and not one about to start.
    auto working = [&] {
        for (const fs::path& file : CacheFiles())
            if (file.extension() == ".part" && fs::file_size(file) > 0) return true;
        return false;
    };
    // Waits at most 400 times 25 ms, ten seconds, and goes on as soon as there is output.
    for (int i = 0; i < 400 && !working(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(working()) << "ffmpeg wrote nothing";
    const auto asked = std::chrono::steady_clock::now();
    run.SetCancel(true);
    sync.join();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, std::chrono::seconds(1));
    // Neither the work file nor a cut-off result may stay, or a later run could take it for a
    // finished song.
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_EQ(SourceOf(track), (music / "long.flac").string());  // not taken for converted
    EXPECT_TRUE(run.Failures().empty());                         // a cancel is no failure
}

TEST_F(ConvertTest, DamagedSongFailsTheRunWithFfmpegsReasonAndTheRestConverts) {
    MakeSong(music / "good.ogg", "libvorbis", 0.5);
    // Starts with FLAC's marker and goes on with junk, so the name and the first bytes look right
    // and it is ffmpeg that has to refuse it.
    TestWorld::WriteFile(music / "bad.flac", "fLaC" + std::string(3000, '\x7f'));
    core::cLinkList items(true);
    cTrack* good = AddTrack(items, music / "good.ogg");
    cTrack* bad = AddTrack(items, music / "bad.flac");
    cTrack* gone = AddTrack(items, music / "gone.flac");
    cSyncRun run(stick.u16string(), Settings());
    ConvertSongs(run, items);
    EXPECT_FALSE(good->ConversionFailed());
    EXPECT_EQ(fs::path(SourceOf(good)).parent_path(), cache);
    EXPECT_TRUE(bad->ConversionFailed());
    EXPECT_TRUE(gone->ConversionFailed());
    // Keyed by path, so the test does not depend on the order in which the failures were reported.
    std::map<std::string, std::string> failures;
    for (const cSyncFailure& f : run.Failures())
        failures[platform::ToUtf8(f.path)] = platform::ToUtf8(f.reason);
    ASSERT_EQ(failures.size(), 2u);
    const std::string reason = failures[(music / "bad.flac").string()];
    EXPECT_EQ(reason.rfind("ffmpeg could not convert it: ", 0), 0u) << reason;
    EXPECT_NE(reason.find("Invalid data"), std::string::npos) << reason;
    // A missing song carries the system's own message, without the ffmpeg prefix the damaged one
    // has.
    EXPECT_EQ(failures[(music / "gone.flac").string()], "No such file or directory");
    EXPECT_EQ(CacheFiles().size(), 1u);  // the good one, and no work file of the bad one

    // Without ffmpeg the reason says so.
    setenv("PATH", world.Root().c_str(), 1);
    core::cLinkList more(true);
    // A format not converted before: the AAC file of this song is already in the cache and would
    // be used without ffmpeg.
    AddTrack(more, music / "good.ogg", kConvertMp3_128);
    cSyncRun second(stick.u16string(), Settings(kConvertMp3_128));
    ConvertSongs(second, more);
    ASSERT_EQ(second.Failures().size(), 1u);
    EXPECT_NE(platform::ToUtf8(second.Failures()[0].reason).find("not installed"), std::string::npos);
}

// The whole way through corvane-cli: an iTunes playlist of a FLAC and an Ogg song.
class ConvertCliTest : public ConvertTest {
protected:
    // The order matters: the base sets the cache folder before a command runs, the stick has its
    // PSP folder and marker file before it is entered in the settings, and the library is written
    // before a playlist is chosen from it. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ConvertTest::SetUp();
        fs::create_directories(stick / "PSP");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        ASSERT_EQ(Cli({"config", "set", "ExtraStick_0", stick.string(), "Corvane"}).exitCode, 0);
        MakeSong(music / "Songs/first.flac", "flac", 0.5, true, "First");
        MakeSong(music / "Songs/second.ogg", "libvorbis", 0.5, false, "Second");
        using namespace musictest;
        auto track = [&](int id, const char* file, const char* title) {
            // The location is a file URL, the form in which an iTunes library names its songs.
            return Track(id, Str("Name", title) + Str("Artist", "Band") +
                                 Str("Location", "file://" + (music / "Songs" / file).string()));
        };
        TestWorld::WriteFile(music / "iTunes/iTunes Music Library.xml",
                             Library(track(1, "first.flac", "First") + track(2, "second.ogg", "Second"),
                                     Playlist("Mix", {1, 2})));
        ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    }
    testsupport::CliResult Cli(const std::vector<std::string>& args) { return testsupport::RunCli(args); }
};

TEST_F(ConvertCliTest, SyncConvertsOnceAndKeepsTheStickCopyWhenASongCannotBeConverted) {
    // The --yes answers the first sync's warning; the later syncs in this test run without it.
    testsupport::CliResult sync = Cli({"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    EXPECT_NE(sync.output.find("Converting songs: 1 of 2\n"), std::string::npos) << sync.output;
    EXPECT_EQ(sync.output.find("2 of 2"), std::string::npos);  // a log keeps the count's first line
    EXPECT_NE(sync.output.find("Sync Successful"), std::string::npos);
    const fs::path first = stick / "PSP/MUSIC/Band/First.mp4", second = stick / "PSP/MUSIC/Band/Second.mp4";
    ASSERT_TRUE(fs::exists(first)) << sync.output;
    ASSERT_TRUE(fs::exists(second));
    EXPECT_TRUE(Has(Probe(second.string()), "tag.title", "Second"));
    const auto written = fs::last_write_time(first);

    // Again with no ffmpeg to be had: nothing converted, nothing copied.
    setenv("PATH", world.Root().c_str(), 1);
    testsupport::CliResult again = Cli({"sync"});
    // Put back before the output is checked, so a failed check cannot leave the rest of the test
    // without ffmpeg.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output.find("Converting"), std::string::npos) << again.output;
    // The same time as before means the file on the stick was not written again.
    EXPECT_EQ(fs::last_write_time(first), written);

    // The song is damaged now: the run says so, and the copy already on the stick stays.
    TestWorld::WriteFile(music / "Songs/first.flac", "fLaC damaged");
    testsupport::CliResult damaged = Cli({"sync"});
    // Exit code 4 marks a sync that ran to its end with errors, unlike the 0 of the runs before.
    EXPECT_EQ(damaged.exitCode, 4) << damaged.output;
    EXPECT_NE(damaged.output.find("Sync Finished with Errors"), std::string::npos);
    EXPECT_NE(damaged.output.find((music / "Songs/first.flac").string() + ": ffmpeg could not convert it: "),
              std::string::npos)
        << damaged.output;
    // The failed song is still in the playlist, so its earlier copy must be neither deleted as
    // surplus nor replaced.
    EXPECT_EQ(fs::last_write_time(first), written);
    EXPECT_TRUE(fs::exists(second));
}

}  // namespace

// A dry run, and the plan the first sync's warning is made from, convert nothing: the cache
// stays empty and no ffmpeg runs.
TEST_F(ConvertCliTest, APlanConvertsNothing) {
    testsupport::CliResult plan = Cli({"sync", "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.output;
    EXPECT_EQ(plan.output.find("Converting"), std::string::npos) << plan.output;
    EXPECT_TRUE(CacheFiles().empty());
    testsupport::CliResult sync = Cli({"--yes", "sync"});
    // The sync still has to start at the first of two songs, which confirms that the dry run
    // converted nothing ahead of it.
    EXPECT_NE(sync.output.find("Converting songs: 1 of 2\n"), std::string::npos) << sync.output;
    // Converted once, a song counts with its converted file: the stick's copy is current.
    const auto cached = CacheFiles();
    // The times are kept as well as the names, because a file converted again under the same name
    // would show only there.
    std::map<fs::path, fs::file_time_type> times;
    for (const fs::path& file : cached) times[file] = fs::last_write_time(file);
    testsupport::CliResult again = Cli({"sync", "--dry-run"});
    // Zero in all three counts: the plan has to compare the stick with the cached files, as the
    // sizes of the FLAC and Ogg originals would not match the copies.
    EXPECT_NE(
        again.output.find("Music (PSP/MUSIC): copy 0 files (0 B), replace 0 files (0 B), delete 0 files"),
        std::string::npos)
        << again.output;
    EXPECT_EQ(CacheFiles(), cached);
    for (const fs::path& file : cached) EXPECT_EQ(fs::last_write_time(file), times[file]);
}

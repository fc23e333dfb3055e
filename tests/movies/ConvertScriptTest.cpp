// The shipped conversion script with the real ffmpeg, alone and through the queue.
#include "tests/movies/MovieFixture.h"

using namespace movietest;
using namespace std::chrono_literals;
using namespace syncing;
using namespace media;

namespace {

class ConvertScriptTest : public MovieFixture {
protected:
    std::string Script() const { return BinDir() + "/Tools/convert.sh"; }

    int RunScript(const std::vector<std::string>& args, const std::string& env = "") {
        std::string command = env + " " + platform::ShellQuote(Script());
        for (const std::string& a : args) command += " " + platform::ShellQuote(a);
        return WEXITSTATUS(std::system((command + " >/dev/null 2>&1").c_str()));
    }

    // "codec width height profile" per stream, as ffprobe reads the file.
    static std::string Probe(const fs::path& file) {
        return Capture(
            "ffprobe -v error -show_entries stream=codec_name,profile,width,height,level -of "
            "compact=p=0:nk=1 " +
            platform::ShellQuote(file.string()));
    }
};

// What a PSP plays: H.264 Main at level 3.0 or lower, AAC-LC, the chosen size (480x272 for
// firmware 3.xx and later), and a 160x120 JPEG thumbnail.
TEST_F(ConvertScriptTest, WritesAPlayableMovieAndThumbnailAtEachResolution) {
    fs::path clip = m_world.Root() / "in" / "clip.avi";
    MakeClip(clip);
    struct Case {
        const char* resolution;
        const char* video;
    } cases[] = {{"0", "h264|Main|320|240|30"}, {"1", "h264|Main|368|208|30"}, {"2", "h264|Main|480|272|30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        fs::path mp4 = m_world.Root() / "out.MP4", thm = m_world.Root() / "out.THM";
        ASSERT_EQ(RunScript({clip.string(), "clip", mp4.string(), thm.string(), c.resolution, "2", "2"}), 0);
        std::string streams = Probe(mp4);
        EXPECT_NE(streams.find(c.video), std::string::npos) << streams;
        EXPECT_NE(streams.find("aac|LC"), std::string::npos) << streams;
        EXPECT_EQ(Probe(thm), "mjpeg|Baseline|160|120|-99\n");
        std::string jpeg = testsupport::TestWorld::ReadFile(thm);
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    }
}

TEST_F(ConvertScriptTest, LevelsSetTheBitRates) {
    fs::path clip = m_world.Root() / "in" / "clip.avi";
    MakeClip(clip, 2);
    fs::path mp4 = m_world.Root() / "out.MP4", thm = m_world.Root() / "out.THM";
    // {video, audio} bit rates as measured in the result.
    auto bitRates = [&](const char* video, const char* audio) {
        EXPECT_EQ(RunScript({clip.string(), "t", mp4.string(), thm.string(), "0", video, audio}), 0);
        std::string out = Capture("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 " +
                                  platform::ShellQuote(mp4.string()));
        long v = 0, a = 0;
        std::sscanf(out.c_str(), "%ld %ld", &v, &a);
        return std::pair<long, long>{v, a};
    };
    auto low = bitRates("0", "0"), normal = bitRates("2", "2"), high = bitRates("4", "4");
    EXPECT_LT(low.first, normal.first);
    EXPECT_LT(normal.first, high.first);
    EXPECT_LT(low.second, normal.second);
    EXPECT_LT(normal.second, high.second);
    EXPECT_NEAR(high.second, 128000, 12800);
    EXPECT_NEAR(normal.second, 64000, 6400);
    EXPECT_LE(low.first, 160000 * 11 / 10);  // the lowest level stays within its rate
    // A level outside 0 to 4 counts as 2, as the size estimate takes it.
    // (x264's threads make the rate vary a little from run to run.)
    auto outside = bitRates("9", "-1");
    EXPECT_NEAR(outside.first, normal.first, normal.first / 20);
    EXPECT_NEAR(outside.second, normal.second, normal.second / 20);
}

TEST_F(ConvertScriptTest, ExitCodes) {
    fs::path mp4 = m_world.Root() / "out.MP4", thm = m_world.Root() / "out.THM";
    fs::path notMovie = m_world.Root() / "in" / "text.avi";
    testsupport::TestWorld::WriteFile(notMovie, "this is not a movie");
    EXPECT_EQ(RunScript({notMovie.string(), "t", mp4.string(), thm.string(), "0", "2", "2"}), 1);
    EXPECT_FALSE(fs::exists(mp4));
    EXPECT_FALSE(fs::exists(thm));
    EXPECT_EQ(RunScript({(m_world.Root() / "missing.avi").string(), "t", mp4.string(), thm.string(), "0", "2",
                         "2"}),
              1);
    EXPECT_EQ(RunScript({"too", "few"}), 2);
    // No ffmpeg on the search path: neither success nor "not convertible".
    EXPECT_EQ(RunScript({notMovie.string(), "t", mp4.string(), thm.string(), "0", "2", "2"},
                        "PATH=/nonexistent /bin/sh"),
              3);
}

// The PSP's container needs a sound track: a movie without one gets a silent track as long as
// the picture.
TEST_F(ConvertScriptTest, AMovieWithoutSoundGetsASilentTrack) {
    fs::path clip = m_world.Root() / "in" / "silent.mp4";
    MakeMovie(clip, "-c:v mpeg4", false, 2);
    ASSERT_EQ(Probe(clip).find("audio"), std::string::npos);
    fs::path mp4 = m_world.Root() / "out.MP4", thm = m_world.Root() / "out.THM";
    ASSERT_EQ(RunScript({clip.string(), "silent", mp4.string(), thm.string(), "0", "2", "2"}), 0);
    std::string streams = Probe(mp4);
    EXPECT_NE(streams.find("h264|Main|320|240"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac|LC"), std::string::npos) << streams;
    EXPECT_NEAR(Duration(mp4), 2.0, 0.3);
    std::string volume = Capture("ffmpeg -v info -i " + platform::ShellQuote(mp4.string()) +
                                 " -map 0:a -af volumedetect -f null - 2>&1");
    EXPECT_NE(volume.find("max_volume: -91"), std::string::npos) << volume;  // nothing to hear
}

// Whatever ffmpeg reads and holds a picture goes into the queue and comes out as a PSP movie;
// files without a moving picture are refused at the door.
TEST_F(ConvertScriptTest, QueueTakesEveryContainerWithAVideoStream) {
    const fs::path in = m_world.Root() / "in";
    struct Case {
        const char* file;
        const char* options;  // null: written as given below, and refused
        bool sound;
    } cases[] = {
        {"matroska.mkv", "-c:v mpeg4 -c:a mp2", true},
        {"web.webm", "-c:v libvpx -b:v 200k", false},
        {"apple.m4v", "-c:v mpeg4 -c:a aac -f ipod", true},
        {"flash.flv", "-c:v flv -c:a mp3", true},
        {"broadcast.ts", "-c:v mpeg2video -c:a mp2", true},
        {"phone.3gp", "-c:v h263 -c:a aac -ar 8000 -ac 1", true},
        {"-i clip.MKV", "-c:v mpeg4 -f matroska", false},  // a name that reads like an option
        {"tone.m4a", nullptr, true},
        {"cover.mp3", nullptr, true},
        {"notes.mkv", nullptr, false},
    };
    MakeMovie(in / "tone.m4a", "-map 1:a -c:a aac");
    Capture(
        "ffmpeg -v error -y -f lavfi -i sine=duration=1 -f lavfi -i color=c=red:s=64x64:d=1 -map 0:a "
        "-map 1:v -frames:v 1 -c:a libmp3lame -c:v mjpeg -disposition:v:0 attached_pic " +
        platform::ShellQuote((in / "cover.mp3").string()));
    testsupport::TestWorld::WriteFile(in / "notes.mkv", "a text, not a movie");

    cMovieConvert queue;
    queue.SetScriptPath(Script());
    size_t accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.options) MakeMovie(in / c.file, c.options, c.sound);
        ASSERT_TRUE(fs::exists(in / c.file));
        auto item = cMovieConvertItem::Create(platform::FromUtf8((in / c.file).string()).c_str());
        EXPECT_EQ(item != nullptr, c.options != nullptr);
        if (item) {
            ASSERT_TRUE(queue.Enqueue(std::move(item)));
            ++accepted;
        }
    }
    ASSERT_TRUE(queue.WaitIdle(120s));
    EXPECT_TRUE(queue.Failed().empty());
    for (size_t n = 1; n <= accepted; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "M4V%05zu", n);
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_directory(Library() / name));
        fs::path title = fs::directory_iterator(Library() / name)->path();
        std::string streams = Probe(title / (std::string(name) + ".MP4"));
        // The default firmware, 3.xx and later, plays the screen's own size.
        EXPECT_NE(streams.find("h264|Main|480|272"), std::string::npos) << streams;
        EXPECT_NE(streams.find("aac|LC"), std::string::npos) << streams;
    }
    EXPECT_FALSE(fs::exists(Library() / "M4V00008"));
}

// The queue converts at the size the firmware plays: the Movie Options' choice up to 2.xx,
// 480x272 from 3.xx on whatever that choice was (an unknown firmware value counts as 3.xx).
TEST_F(ConvertScriptTest, QueueConvertsAtTheSizeTheFirmwarePlays) {
    const fs::path clip = m_world.Root() / "in" / "clip.avi";
    MakeClip(clip);
    struct Case {
        int firmware, videoResolution;
        const char* video;
    } cases[] = {{1, 1, "h264|Main|368|208|30"},
                 {0, 0, "h264|Main|320|240|30"},
                 {2, 1, "h264|Main|480|272|30"},
                 {7, 0, "h264|Main|480|272|30"}};
    core::cConfig* config = core::cConfig::Instance();
    cMovieConvert queue;
    queue.SetScriptPath(Script());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        config->SetInt(u"FirmwareVersion", core::kSectionCorvane, c.firmware);
        config->SetInt(u"VideoResolution", core::kSectionProfile, c.videoResolution);
        ASSERT_TRUE(queue.Enqueue(cMovieConvertItem::Create(platform::FromUtf8(clip.string()).c_str())));
        ASSERT_TRUE(queue.WaitIdle(60s));
        char name[16];
        std::snprintf(name, sizeof name, "M4V%05d", ++n);
        ASSERT_TRUE(fs::is_directory(Library() / name));
        const fs::path title = fs::directory_iterator(Library() / name)->path();
        const std::string streams = Probe(title / (std::string(name) + ".MP4"));
        EXPECT_NE(streams.find(c.video), std::string::npos) << streams;
        EXPECT_NE(streams.find("aac|LC"), std::string::npos) << streams;
    }
}

// Names that a shell would read as code convert like any other, through the whole queue.
TEST_F(ConvertScriptTest, QueueFilesHostileNamesUnderTheirTitles) {
    const std::string hostile = "it's \"$(touch PWNED)\"; `touch PWNED2` & $HOME * ?";
    MakeClip(m_world.Root() / "in" / (hostile + ".avi"));
    MakeClip(m_world.Root() / "in" / "-Holiday Clip.MOV");
    cMovieConvert queue;
    queue.SetScriptPath(BinDir() + "/Tools/convert.sh");
    for (std::string name : {hostile + ".avi", std::string("-Holiday Clip.MOV")}) {
        auto item =
            cMovieConvertItem::Create(platform::FromUtf8((m_world.Root() / "in" / name).string()).c_str());
        ASSERT_NE(item, nullptr);
        queue.Enqueue(std::move(item));
    }
    ASSERT_TRUE(queue.WaitIdle(60s));
    EXPECT_TRUE(queue.Failed().empty());
    fs::path first = Library() / "M4V00001" / hostile;
    EXPECT_NE(Probe(first / "M4V00001.MP4").find("h264|Main|480|272"), std::string::npos);
    EXPECT_NE(Probe(first / "M4V00001.THM").find("mjpeg"), std::string::npos);
    EXPECT_TRUE(fs::exists(Library() / "M4V00002" / "-Holiday Clip" / "M4V00002.MP4"));
    for (const char* planted : {"PWNED", "PWNED2"}) {
        EXPECT_FALSE(fs::exists(m_world.Root() / planted));
        EXPECT_FALSE(fs::exists(fs::current_path() / planted));
    }
    // The logged command line reads back as the same words in a shell.
    EXPECT_NE(LogText().find("'it'\\''s \"$(touch PWNED)\"; `touch PWNED2` & $HOME * ?'"), std::string::npos);
}

}  // namespace

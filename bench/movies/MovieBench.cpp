// Seconds of movie converted per second of wall time for a generated 30-second clip, at each
// resolution and the default levels: through the conversion queue and Tools/convert.sh, and as
// one plain ffmpeg call with the same encoder settings. The ratio shows what the queue and the
// script add (process start, the thumbnail, filing into the library).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "media/MovieConvert.h"
#include "media/ProcessObjects.h"
#include "platform/Process.h"
#include "platform/Text.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kClipSeconds = 30;
constexpr int kRounds = 3;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool RunFfmpeg(const std::vector<std::string>& args) {
    platform::cProcess process;
    if (!process.Start("/usr/bin/ffmpeg", args)) return false;
    while (!process.Wait(1000)) {
    }
    return process.ExitCode() == 0;
}

// The encoder settings of Tools/convert.sh at the default levels (302 kbit/s of video, 513 at
// 480x272, and 64 of sound).
std::vector<std::string> PlainArgs(const std::string& in, const std::string& out, int width, int height,
                                   int videoRate) {
    std::string w = std::to_string(width), h = std::to_string(height);
    const std::string rate = std::to_string(videoRate) + "k", buffer = std::to_string(2 * videoRate) + "k";
    return {"-nostdin",
            "-hide_banner",
            "-loglevel",
            "warning",
            "-y",
            "-i",
            "file:" + in,
            "-map",
            "0:v:0",
            "-map",
            "0:a:0?",
            "-sn",
            "-dn",
            "-map_metadata",
            "-1",
            "-vf",
            "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + w +
                ":" + h + ":(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p",
            "-r",
            "30000/1001",
            "-c:v",
            "libx264",
            "-profile:v",
            "main",
            "-level:v",
            "3.0",
            "-refs",
            "3",
            "-b:v",
            rate,
            "-maxrate",
            rate,
            "-bufsize",
            buffer,
            "-c:a",
            "aac",
            "-profile:a",
            "aac_low",
            "-ar",
            "48000",
            "-ac",
            "2",
            "-b:a",
            "64k",
            "-f",
            "psp",
            "file:" + out};
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    fs::path root = pattern;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    cProcessObjects objects;
    core::cConfig* config = core::cConfig::Instance();
    config->Reload();

    fs::path clip = root / "clip.avi";
    std::printf("Generating a %.0f-second 640x480 clip...\n", kClipSeconds);
    std::string d = std::to_string(static_cast<int>(kClipSeconds));
    if (!RunFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=duration=" + d + ":size=640x480:rate=30", "-f", "lavfi", "-i",
                    "sine=duration=" + d, "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2", clip.string()})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    cMovieConvert queue;
    queue.SetScriptPath(std::string(CORVANE_BIN_DIR) + "/Tools/convert.sh");
    // The two sizes of firmware 2.xx, and the screen's own of 3.xx and later.
    struct Resolution {
        int firmware, setting, width, height, videoRate;
    } resolutions[] = {{1, 0, 320, 240, 302}, {1, 1, 368, 208, 302}, {2, 0, 480, 272, 513}};
    std::printf("%-10s %14s %14s %8s\n", "size", "plain (s/s)", "queue (s/s)", "ratio");
    int status = 0;
    for (const Resolution& r : resolutions) {
        config->SetInt(u"FirmwareVersion", core::kSectionCorvane, r.firmware);
        config->SetInt(u"VideoResolution", core::kSectionProfile, r.setting);
        // The best of a few rounds each, alternating, so that other load on the machine weighs
        // on neither side more than the other.
        double plain = 1e9, queued = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            auto t0 = Clock::now();
            if (!RunFfmpeg(
                    PlainArgs(clip.string(), (root / "plain.mp4").string(), r.width, r.height, r.videoRate)))
                status = 1;
            plain = std::min(plain, Seconds(Clock::now() - t0));

            auto item = cMovieConvertItem::Create(platform::FromUtf8(clip.string()).c_str());
            auto t1 = Clock::now();
            queue.Enqueue(std::move(item));
            queue.WaitIdle(std::chrono::minutes(10));
            queued = std::min(queued, Seconds(Clock::now() - t1));
            if (!queue.Failed().empty()) status = 1;
        }
        double plainRate = kClipSeconds / plain, queueRate = kClipSeconds / queued;
        std::printf("%dx%-6d %14.1f %14.1f %8.3f\n", r.width, r.height, plainRate, queueRate,
                    queueRate / plainRate);
    }
    std::error_code error;
    fs::remove_all(root, error);
    return status;
}

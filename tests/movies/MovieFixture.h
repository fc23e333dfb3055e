// Shared set-up of the movie tests: a world with the settings reloaded, debug logging on, a stick,
// tiny clips made with ffmpeg and small stand-in conversion scripts.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "media/MovieConvert.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/TestWorld.h"

namespace movietest {

namespace fs = std::filesystem;

inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Running and not a zombie (an orphan may wait a while for its reaper).
inline bool Alive(pid_t pid) {
    std::string stat = testsupport::TestWorld::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Ended processes are reaped by whoever inherits them, which can take a moment on a busy
// machine: give a killed process up to a few seconds to go.
inline bool StillAliveAfterWaiting(pid_t pid) {
    for (int i = 0; i < 500 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Alive(pid);
}

// The number a script wrote into a file, waiting for the write to be complete.
inline pid_t ReadPid(const fs::path& file) {
    for (int i = 0; i < 500; ++i) {
        std::string text = testsupport::TestWorld::ReadFile(file);
        if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

inline std::string BinDir() {
    const char* dir = std::getenv("CORVANE_BIN_DIR");
    return dir ? dir : "";
}

class MovieFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core::cConfig* config = core::cConfig::Instance();
        config->Reload();
        config->SetBool(u"DebugMode", core::kSectionCorvane, true);
        core::SetLogPath((m_world.Root() / "log.txt").string());
        m_stick = m_world.Root() / "stick";
        testsupport::TestWorld::WriteFile(m_stick / "MEMSTICK.IND", "");
        fs::create_directories(m_stick / "PSP");
        syncing::cSyncManager::Instance()->SetDrive(platform::FromUtf8(m_stick.string()));
        syncing::cSyncManager::Instance()->SetConnected(true);
    }
    void TearDown() override { core::SetLogPath("log.txt"); }

    fs::path Library() const { return core::NativePath(media::MovieLibraryFolder()); }
    std::string LogText() const { return testsupport::TestWorld::ReadFile(m_world.Root() / "log.txt"); }

    // A one-second clip (MPEG-4 video, MP2 audio) at path.
    static void MakeClip(const fs::path& path, double seconds = 1) {
        fs::create_directories(path.parent_path());
        std::string d = std::to_string(seconds);
        Capture("ffmpeg -v error -y -f lavfi -i testsrc=duration=" + d +
                ":size=160x120:rate=10 -f lavfi -i sine=duration=" + d + " -c:v mpeg4 -c:a mp2 " +
                platform::ShellQuote(path.string()));
    }

    // A movie made by ffmpeg from test pictures (and a tone when withSound), written with the
    // given codec and container options.
    static void MakeMovie(const fs::path& path, const std::string& options, bool withSound = true,
                          double seconds = 1) {
        fs::create_directories(path.parent_path());
        std::string d = std::to_string(seconds);
        Capture("ffmpeg -v error -y -f lavfi -i testsrc=duration=" + d + ":size=176x144:rate=10 " +
                (withSound ? "-f lavfi -i sine=duration=" + d + " " : std::string()) + options + " " +
                platform::ShellQuote(path.string()));
    }

    // Seconds the file lasts, as ffprobe reads it; negative when it cannot be read.
    static double Duration(const fs::path& file) {
        std::string out = Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                  platform::ShellQuote(file.string()) + " 2>/dev/null");
        return out.empty() ? -1 : std::atof(out.c_str());
    }

    // A stand-in conversion script with body as its shell text.
    std::string FakeScript(const std::string& name, const std::string& body) {
        fs::path path = m_world.Root() / name;
        testsupport::TestWorld::WriteFile(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    std::u16string InWorld(const std::string& relative) const {
        return platform::FromUtf8((m_world.Root() / relative).string());
    }

    testsupport::TestWorld m_world;
    fs::path m_stick;
};

}  // namespace movietest

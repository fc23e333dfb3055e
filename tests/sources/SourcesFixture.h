// A world for the music sources: the user's music folder, songs in it (stand-ins, or tiny MP3
// files with tags made by ffmpeg), and the settings file with debug logging on.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Config.h"
#include "core/Log.h"
#include "platform/Process.h"
#include "tests/support/TestWorld.h"

namespace sourcestest {

namespace fs = std::filesystem;
using testsupport::TestWorld;

class SourcesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core::cConfig::Instance()->Reload();
        core::cConfig::Instance()->SetBool(u"DebugMode", core::kSectionCorvane, true);
        core::SetLogPath((world.Root() / "log.txt").string());
        fs::create_directories(Music());
    }
    void TearDown() override { core::SetLogPath("log.txt"); }

    fs::path Music() const { return world.Home() / "Music"; }
    std::string LogText() const { return TestWorld::ReadFile(world.Root() / "log.txt"); }

    // A file that stands in for a song: playlists only ask that it is there.
    static fs::path Song(const fs::path& path) {
        TestWorld::WriteFile(path, "song");
        return path;
    }
    // A real MP3 of a tenth of a second with the tags given (an empty one is left out).
    static fs::path Mp3(const fs::path& path, const std::string& title, const std::string& artist = "",
                        const std::string& album = "", int track = 0) {
        fs::create_directories(path.parent_path());
        std::string command =
            "ffmpeg -v error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 0.1 -c:a libmp3lame -b:a 8k";
        auto tag = [&](const char* key, const std::string& value) {
            if (!value.empty())
                command += std::string(" -metadata ") + key + "=" + platform::ShellQuote(value);
        };
        tag("title", title);
        tag("artist", artist);
        tag("album", album);
        if (track) tag("track", std::to_string(track));
        command += " " + platform::ShellQuote(path.string()) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    TestWorld world;
};

}  // namespace sourcestest

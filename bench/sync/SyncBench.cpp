// Mirroring speed of the sync engine against the everyday tools, measured in one run:
//   1. 2,000 files (about 300 MB) into an empty stick folder, flushed to the device, against
//      cp -r followed by sync;
//   2. a re-sync of 10,000 files in which nothing changed, against rsync -rn --size-only --delete.
// Usage: bench_sync [WORK_FOLDER]   (default: a new folder under /tmp, removed afterwards)
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/Config.h"
#include "platform/FileCopy.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"

namespace fs = std::filesystem;

namespace {

// Times the sync engine against cp and rsync on generated music trees and prints each pair with
// its ratio. main points the home and settings folders into a work folder, sets up the settings
// store and sync manager, and fills a dropbox tree with MakeTree. EngineMirror then drives this
// module through one whole sync to the drive last set on the manager, while Shell times the
// competing command. The work folder must be prepared and SetDrive called before EngineMirror,
// since the manager's run is shared by all its calls.
class MirrorModule : public iSyncModule {
public:
    void Load(cSyncRun& run) override {
        SetBasePath(run, u"PSP/MUSIC");
        AddDropbox(run, u"Music", u"Dropbox", 1);
    }
    unsigned GetStatusTextId() override { return IDS_SYNCING_MUSIC; }
};

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MakeTree(const fs::path& folder, int files, size_t averageSize) {
    // The fixed seed gives the same sizes and bytes on every run, so results can be compared.
    std::mt19937 rng(42);
    // Each file is a prefix of this one random block. The largest size is just under 1.5 times the
    // average, so a block of twice the average always suffices.
    std::string block(averageSize * 2, '\0');
    for (char& c : block) c = static_cast<char>(rng());
    for (int i = 0; i < files; ++i) {
        // A hundred files to a folder: file 250 goes to album2, and 2,000 files fill 20 folders.
        fs::path sub = folder / ("album" + std::to_string(i / 100));
        fs::create_directories(sub);
        // Sizes run from half the average to just under one and a half times it. For 150 << 10
        // that is 76,800 to 230,399 bytes, so 2,000 files come to about 307 million bytes.
        size_t size = averageSize / 2 + rng() % averageSize;
        std::ofstream(sub / ("track" + std::to_string(i) + ".mp3"), std::ios::binary)
            .write(block.data(), static_cast<std::streamsize>(size));
    }
}

// The target comes from the manager's drive; stick only names the file system to flush. The module
// steps must stay in this order, and the time also covers reading the run settings.
double EngineMirror(const fs::path& stick) {
    auto start = std::chrono::steady_clock::now();
    MirrorModule module;
    cSyncRun& run = cSyncManager::Instance()->Run();
    run.SetSettings(ReadRunSettings());
    module.Load(run);
    module.Prepare(run);
    module.Transfer(run);
    module.Finish(run);
    // The flush is inside the timed span, as the sync is in the cp command, so both sides pay for
    // getting the data out of the cache.
    platform::FlushFileSystem(stick.string());
    return Seconds(start);
}

double Shell(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    // A failed command is reported, but its time is still returned and still enters the printed
    // ratio.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

void DropCaches() {
    // Dirty pages cannot be dropped, so they are written out first.
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3";  // only as root; harmless otherwise
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work = argc > 1 ? fs::path(argv[1])
                             : fs::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    // Both variables are set before the settings store is first used, so the benchmark works with
    // settings under the work folder.
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "home/.config").c_str(), 1);
    fs::path docs = work / "docs", dropbox = docs / "Corvane/Dropboxes/Music";
    // The settings store first and last: the sync manager speaks to it when it ends.
    core::cLifetime<core::cConfig> configLifetime;
    // Locals are destroyed in reverse order, so declaring this after the settings lifetime makes
    // the manager end first.
    core::cLifetime<cSyncManager> managerLifetime;
    core::cConfig* config = core::cConfig::Instance();
    config->Reload();
    config->SetString(u"CorvDocs", core::kSectionProfile, platform::FromUtf8(docs.string()).c_str());
    config->Reload();
    cSyncManager* manager = cSyncManager::Instance();
    manager->SetConnected(true);

    std::printf("Preparing 2,000 files (~300 MB)...\n");
    MakeTree(dropbox, 2000, 150 << 10);
    fs::path stickA = work / "stickA", stickB = work / "stickB";
    fs::create_directories(stickA / "PSP/MUSIC");
    // The parent exists but Dropbox below it does not, so cp -r creates the copy under that name
    // instead of nesting the source folder inside it.
    fs::create_directories(stickB / "PSP/MUSIC");
    manager->SetDrive(platform::FromUtf8(stickA.string()));
    DropCaches();
    double engine = EngineMirror(stickA);
    // Dropped again so that cp does not profit from source files the engine has just read.
    DropCaches();
    double cp =
        Shell("cp -r '" + dropbox.string() + "' '" + (stickB / "PSP/MUSIC/Dropbox").string() + "' && sync");
    // A ratio below 1 means the engine was faster: 3 s against 4 s prints 0.75.
    std::printf("%-44s %8.3f s\n%-44s %8.3f s\n%-44s %8.2f\n", "engine: mirror 2,000 files + flush", engine,
                "cp -r + sync", cp, "ratio engine / cp", engine / cp);

    std::printf("Preparing 10,000 files for the unchanged re-sync...\n");
    // Both the old source and its mirror go, so the second test starts without any of the 2,000
    // large files. The drive path stays the same and needs no new SetDrive.
    fs::remove_all(work / "docs");
    fs::remove_all(stickA);
    MakeTree(dropbox, 10000, 2 << 10);
    fs::create_directories(stickA / "PSP/MUSIC");
    EngineMirror(stickA);  // the first sync puts everything there
    // The caches are not dropped here, so this run and the rsync after it both work on a tree that
    // was just written.
    double resync = EngineMirror(stickA);
    double rsync = Shell("rsync -rn --size-only --delete '" + dropbox.string() + "/' '" +
                         (stickA / "PSP/MUSIC").string() + "/' >/dev/null");
    std::printf("%-44s %8.3f s\n%-44s %8.3f s\n%-44s %8.2f\n", "engine: re-sync 10,000 unchanged files",
                resync, "rsync -rn --size-only --delete", rsync, "ratio engine / rsync", resync / rsync);
    // Only a folder this program chose itself is removed; one named on the command line is kept.
    if (argc <= 1) fs::remove_all(work);
    return 0;
}

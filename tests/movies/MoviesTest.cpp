// The movie module on a stick folder and the library helpers around it.
#include "media/Movies.h"
#include "tests/movies/MovieFixture.h"
#include "tests/support/ModuleRun.h"

using namespace movietest;
using namespace syncing;
using namespace media;

namespace {

// Gives the movie tests a library layout, a saved choice and a listing of the stick. The choice
// reaches the module through the saved settings and not as an argument, so Choose has to run
// before the module is loaded.
class MoviesTest : public MovieFixture {
protected:
    // A converted movie as the queue files it; either file may be left out.
    void AddMovie(const std::string& name, const std::string& title, bool mp4 = true, bool thm = true) {
        fs::path folder = Library() / name / title;
        fs::create_directories(folder);
        // The content repeats the name, so the bytes on the stick tell which movie arrived. For a
        // name like M4V00002 each file is 6 + 8 = 14 bytes long, and the size check in the
        // deletion test counts on that.
        if (mp4) testsupport::TestWorld::WriteFile(folder / (name + ".MP4"), "movie " + name);
        if (thm) testsupport::TestWorld::WriteFile(folder / (name + ".THM"), "thumb " + name);
    }
    void Choose(std::initializer_list<const char16_t*> names) {
        core::cLinkList list(true);
        for (const char16_t* n : names) list.Add(new core::cString(n));
        SaveChosenMovies(list);
    }
    // Paths are relative to the stick and sorted, because a directory walk has no fixed order and
    // the tests compare whole lists. Empty folders do not show up, and a missing MP_ROOT makes the
    // walk throw.
    std::vector<std::string> StickFiles() const {
        std::vector<std::string> files;
        for (auto& e : fs::recursive_directory_iterator(m_stick / "MP_ROOT"))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), m_stick).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Load comes first because it fills the item list the later phases work on. The first test
    // calls the phases one by one instead, to look at the items between Load and Prepare.
    static void Sync(cSyncMovies& module) {
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    }
};

TEST_F(MoviesTest, ChosenCompletePairsAndTheDropboxReachTheStick) {
    AddMovie("M4V00001", "Holiday Clip");
    AddMovie("M4V00002", "No Thumbnail", true, false);
    AddMovie("M4V00003", "Other");
    AddMovie("M4V00004", "Not chosen");
    // Only two of these five may survive: M4V00002 has no thumbnail, M4V00009 is not in the
    // library, and the last one is a path and not a plain movie name.
    Choose({u"M4V00001", u"M4V00002", u"M4V00003", u"M4V00009", u"../M4V00004"});
    fs::path dropbox = core::NativePath(DropboxFolder(u"Movies"));
    testsupport::TestWorld::WriteFile(dropbox / "clip.mp4", "dropped");
    testsupport::TestWorld::WriteFile(dropbox / "sub" / "deep.mp4", "ignored");
    // This file is neither chosen nor dropped. The module treats the folder as its own, so the
    // file must be gone after the sync.
    testsupport::TestWorld::WriteFile(m_stick / "MP_ROOT" / "100MNV01" / "HAND.MP4", "put there by hand");

    cSyncMovies module;
    module.Load(testsupport::ModuleRun());
    std::vector<std::string> order;
    ASSERT_TRUE(module.Items().First());
    for (auto* item : core::Each<iContainer>(module.Items())) {
        order.push_back(platform::ToUtf8(item->GetName()));
        // The dropped clip goes to 101MNV01, so the destination check applies to library movies
        // only.
        if (auto* movie = dynamic_cast<cMovieFile*>(item)) {
            EXPECT_EQ(fs::path(core::NativePath(item->GetDestination())),
                      m_stick / "MP_ROOT" / "100MNV01" /
                          (platform::ToUtf8(movie->OutputName().View()) +
                           platform::ToUtf8(movie->Extension().View())));
        }
    }
    // The dropbox first, then each chosen pair in list order, the movie before its thumbnail.
    EXPECT_EQ(order,
              (std::vector<std::string>{"clip.mp4", "Holiday Clip", "Holiday Clip", "Other", "Other"}));
    EXPECT_EQ(module.GetStatusTextId(), 130u);
    module.Prepare(testsupport::ModuleRun());
    module.Transfer(testsupport::ModuleRun());
    module.Finish(testsupport::ModuleRun());
    EXPECT_EQ(StickFiles(),
              (std::vector<std::string>{"MP_ROOT/100MNV01/M4V00001.MP4", "MP_ROOT/100MNV01/M4V00001.THM",
                                        "MP_ROOT/100MNV01/M4V00003.MP4", "MP_ROOT/100MNV01/M4V00003.THM",
                                        "MP_ROOT/101MNV01/clip.mp4"}));
    EXPECT_EQ(testsupport::TestWorld::ReadFile(m_stick / "MP_ROOT/100MNV01/M4V00003.THM"), "thumb M4V00003");

    // No longer chosen, no dropboxes: the next sync takes them off the stick.
    Choose({u"M4V00003"});
    core::cConfig::Instance()->SetBool(u"SyncDropboxes", core::kSectionProfile, false);
    cSyncMovies again;
    Sync(again);
    EXPECT_EQ(StickFiles(),
              (std::vector<std::string>{"MP_ROOT/100MNV01/M4V00003.MP4", "MP_ROOT/100MNV01/M4V00003.THM"}));
}

TEST_F(MoviesTest, ChosenListRoundTripsWithoutGaps) {
    core::cConfig* config = core::cConfig::Instance();
    // A leftover with a high number: if saving only overwrote the first numbers, this entry would
    // survive.
    config->SetString(u"Movie_7", core::kSectionMovies, u"M4V00077");
    core::cLinkList list(true);
    list.Add(new core::cString(u"M4V00002"));
    // An empty name is skipped on saving and uses up no number. Otherwise it would leave a gap,
    // and reading would end before M4V00001.
    list.Add(new core::cString());
    list.Add(new core::cString(u"M4V00001"));
    SaveChosenMovies(list);
    EXPECT_EQ(config->GetStringCopy(u"Movie_7", core::kSectionMovies, u""), u"");  // the section was cleared
    core::cLinkList read(true);
    EXPECT_EQ(LoadChosenMovies(read), 2u);
    ASSERT_TRUE(read.First());
    EXPECT_EQ(read.CurrentAs<core::cString>()->View(), u"M4V00002");
    ASSERT_TRUE(read.Next());
    EXPECT_EQ(read.CurrentAs<core::cString>()->View(), u"M4V00001");

    // Reading stops at the first missing number.
    config->SetString(u"Movie_3", core::kSectionMovies, u"M4V00003");
    // The two saved names hold numbers 0 and 1, so Movie_2 is the gap and Movie_3 is not reached.
    core::cLinkList again(true);
    EXPECT_EQ(LoadChosenMovies(again), 2u);
}

TEST_F(MoviesTest, DeleteMovieFindsARenamedTitleFolderAndTidiesUp) {
    AddMovie("M4V00001", "Renamed by hand");
    AddMovie("M4V00002", "Kept");
    testsupport::TestWorld::WriteFile(Library() / "M4V00001" / "Renamed by hand" / "notes.txt", "the user's");
    EXPECT_TRUE(DeleteMovie(u"M4V00001"));
    EXPECT_FALSE(fs::exists(Library() / "M4V00001" / "Renamed by hand" / "M4V00001.MP4"));
    // Only the movie's own two files go: a file of the user's keeps its folders.
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "Renamed by hand" / "notes.txt"));
    // With the last foreign file gone, a second call has no movie files left to delete, yet it
    // still succeeds and removes the emptied folders.
    fs::remove(Library() / "M4V00001" / "Renamed by hand" / "notes.txt");
    EXPECT_TRUE(DeleteMovie(u"M4V00001"));
    EXPECT_FALSE(fs::exists(Library() / "M4V00001"));
    AddMovie("M4V00003", "Gone");
    EXPECT_TRUE(DeleteMovie(u"M4V00003"));
    EXPECT_FALSE(fs::exists(Library() / "M4V00003"));
    EXPECT_TRUE(fs::exists(Library() / "M4V00002" / "Kept" / "M4V00002.MP4"));

    // An unknown name, a path, a name one digit short and an empty name are all refused. The check
    // below shows that the path did not reach the remaining movie.
    for (const char16_t* bad : {u"M4V00009", u"../M4V00002", u"M4V0000", u""}) EXPECT_FALSE(DeleteMovie(bad));
    EXPECT_TRUE(fs::exists(Library() / "M4V00002" / "Kept" / "M4V00002.MP4"));

    std::vector<cLibraryMovie> movies = ListLibraryMovies();
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0].outputName, u"M4V00002");
    EXPECT_EQ(movies[0].title, u"Kept");
    // Movie and thumbnail count together: 14 + 14 bytes.
    EXPECT_EQ(movies[0].size, 28u);
}

}  // namespace

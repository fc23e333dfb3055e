/*
 * Drives a movie conversion queue through its life: naming items, running them one by one, sorting
 * results by exit code, reporting progress, cancelling and shutting down. Most tests write a small
 * shell script that plays the converter, hand it to the queue with SetScriptPath, enqueue items
 * and block in WaitIdle before looking at the library folder. The script gets the title as $2, the
 * movie to write as $3 and the thumbnail as $4, so a title can steer what the script does. Tests
 * that must catch a conversion midway poll for a file the script writes or for the state the queue
 * reports.
 */
#include <chrono>
#include <csignal>
#include <thread>

#include "tests/movies/MovieFixture.h"

using namespace movietest;
using namespace std::chrono_literals;

namespace {

// Items here usually need no real movie, because the scripts that convert them never read the
// input.
class MovieConvertTest : public MovieFixture {
protected:
    // Writes 11 bytes of text when the path is still free, and keeps a file that already exists.
    // Returns null when Create refuses the name.
    std::unique_ptr<cMovieConvertItem> Item(const std::string& relative) {
        fs::path path = m_world.Root() / relative;
        if (!fs::exists(path)) testsupport::TestWorld::WriteFile(path, "movie bytes");
        return cMovieConvertItem::Create(platform::FromUtf8(path.string()).c_str());
    }
};

// Only the last dot splits off the extension, so "two.dots.mpeg" gives "two.dots", and case does
// not matter for the type. Blanks around the title are trimmed, since the title becomes a folder
// name. A refusal shows twice, as a null item and as a line in the log.
TEST_F(MovieConvertTest, ItemCreationTakesTitleAndRefusesUnknownTypes) {
    struct Case {
        const char* file;
        const char* title;  // null: refused
        const char* logged;
    } cases[] = {
        {"in/Holiday Clip.AVI", "Holiday Clip", nullptr},
        {"in/  padded name .Mp4", "padded name", nullptr},
        {"in/two.dots.mpeg", "two.dots", nullptr},
        {"in/..wmv", "..wmv", nullptr},  // a title of ".." would name the wrong folder
        {"in/film.mkv", nullptr, "Invalid movie file format \"mkv\""},
        {"in/noextension", nullptr, "Could not determine file extension"},
        {"in/trailingdot.", nullptr, "Could not determine file extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto item = Item(c.file);
        if (!c.title) {
            EXPECT_EQ(item, nullptr);
            EXPECT_NE(LogText().find(c.logged), std::string::npos);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(platform::ToUtf8(item->GetTitle()), c.title);
        // The length of "movie bytes", which Item wrote.
        EXPECT_EQ(item->GetSize(), 11u);
        EXPECT_EQ(std::u16string(item->GetStatus()), u"Queue");
    }
    // A path that ends in a slash has no file name to take a title from.
    EXPECT_EQ(cMovieConvertItem::Create(u"/"), nullptr);
    EXPECT_NE(LogText().find("Could extract file name from path: "), std::string::npos);

    // The declarators run from left to right, so a is created first and the ids follow each other.
    auto a = Item("in/a.avi"), b = Item("in/b.avi");
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
}

// Gaps are filled first: with 1 and 3 present the answer is 2, and once 2 is taken as well it is
// 4.
TEST_F(MovieConvertTest, OutputNameIsTheSmallestFreeNumber) {
    EXPECT_EQ(NextFreeOutputName(), u"M4V00001");
    fs::create_directories(Library() / "M4V00001");
    fs::create_directories(Library() / "M4V00003");
    EXPECT_EQ(NextFreeOutputName(), u"M4V00002");
    testsupport::TestWorld::WriteFile(Library() / "M4V00002", "a file takes the name too");
    EXPECT_EQ(NextFreeOutputName(), u"M4V00004");

    auto item = Item("in/x.avi");
    EXPECT_EQ(std::u16string(item->GetOutputName()), u"M4V00004");
    // Occupies the item's own number. Were the name worked out anew on each call, the next line
    // would get M4V00005, and the paths of one movie could point into different folders.
    fs::create_directories(Library() / "M4V00004");
    EXPECT_EQ(std::u16string(item->GetOutputName()), u"M4V00004");  // kept once given
    EXPECT_EQ(fs::path(core::NativePath(item->GetMp4Path())), Library() / "M4V00004" / "x" / "M4V00004.MP4");
}

// The stand-in records its title at start and end, then writes both outputs.
TEST_F(MovieConvertTest, ConvertsOneAfterAnotherInOrderAdded) {
    // Each script run appends to this one file, so its lines show the true order of events. The
    // pause between start and end gives an overlapping run time to put its start before the
    // other's end.
    fs::path order = m_world.Root() / "order.txt";
    cMovieConvert queue;
    queue.SetScriptPath(
        FakeScript("ok.sh", "echo \"start $2\" >> " + platform::ShellQuote(order.string()) +
                                "\nsleep 0.1\necho m > \"$3\"\necho t > \"$4\"\necho \"end $2\" >> " +
                                platform::ShellQuote(order.string()) + "\n"));
    for (const char* name : {"in/first.avi", "in/second.avi", "in/third.avi"})
        ASSERT_TRUE(queue.Enqueue(Item(name)));
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_EQ(testsupport::TestWorld::ReadFile(order),
              "start first\nend first\nstart second\nend second\nstart third\nend third\n");
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "first" / "M4V00001.MP4"));
    EXPECT_TRUE(fs::exists(Library() / "M4V00002" / "second" / "M4V00002.THM"));
    EXPECT_TRUE(fs::exists(Library() / "M4V00003" / "third" / "M4V00003.MP4"));
    EXPECT_FALSE(queue.IsConverting());
    EXPECT_TRUE(queue.Queued().empty());

    // An item added after the worker ended gets a new worker.
    ASSERT_TRUE(queue.Enqueue(Item("in/later.avi")));
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_TRUE(fs::exists(Library() / "M4V00004" / "later" / "M4V00004.MP4"));
}

// The stand-in exits with the code given as the title.
TEST_F(MovieConvertTest, ExitCodeDecidesBetweenLibraryFailedAndDropped) {
    cMovieConvert queue;
    // The title picks the outcome: "0" writes both outputs and exits 0, "empty" exits 0 without
    // writing anything, and other titles become the exit code themselves.
    queue.SetScriptPath(FakeScript("code.sh",
                                   "[ \"$2\" = 0 ] && { echo m > \"$3\"; echo t > \"$4\"; }\n"
                                   "[ \"$2\" = empty ] && exit 0\nexit \"$2\"\n"));
    // Exit code 1 marks the movie as failed, while 3 drops the item without listing it. Exit code
    // 0 counts as success only when the outputs exist, so "empty" ends up as failed.
    struct Case {
        const char* title;
        bool failed;
        bool filed;
    } cases[] = {{"0", false, true}, {"1", true, false}, {"3", false, false}, {"empty", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto item = Item(std::string("in/") + c.title + ".avi");
        // Read before the move, which leaves item null.
        uint32_t id = item->GetId();
        queue.Enqueue(std::move(item));
        ASSERT_TRUE(queue.WaitIdle(10s));
        EXPECT_FALSE(queue.IsQueued(id));
        EXPECT_EQ(queue.IsFailed(id), c.failed);
        EXPECT_EQ(fs::exists(Library() / "M4V00001" / c.title / "M4V00001.MP4"), c.filed);
    }
    // A failed item stays until it is removed.
    std::vector<cMovieItemInfo> failed = queue.Failed();
    // "1" and "empty", in the order in which they failed.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].title, u"1");
    EXPECT_TRUE(queue.RemoveFailed(failed[0].id));
    EXPECT_FALSE(queue.RemoveFailed(failed[0].id));
    EXPECT_FALSE(queue.IsFailed(failed[0].id));
    // Success claimed without output leaves no empty library folder behind.
    EXPECT_FALSE(fs::exists(Library() / "M4V00002"));
}

// The program makes its queue at start-up: until it converts, the user's documents see nothing
// of it, and its work files go to the library the settings name by then.
TEST_F(MovieConvertTest, AQueueLeavesNoTraceUntilItNeedsItsWorkFiles) {
    cMovieConvert* queue = cMovieConvert::Instance();
    EXPECT_FALSE(fs::exists(Library()));
    // The documents folder changes after the queue exists. A path fixed at construction would
    // still point to the old place.
    const fs::path moved = m_world.Root() / "moved docs";
    core::cConfig::Instance()->SetString(u"CorvDocs", core::kSectionProfile,
                                         platform::FromUtf8(moved.string()).c_str());
    // Asking for the work base is what creates its folder, as the directory check below shows.
    const fs::path work = core::NativePath(queue->WorkBase());
    EXPECT_EQ(work.parent_path(), moved / "Corvane/Movies/Cache");
    EXPECT_TRUE(fs::is_directory(work.parent_path()));
}

TEST_F(MovieConvertTest, StaleWorkFilesAreNeverFiledAsTheNextMovie) {
    cMovieConvert queue;
    fs::path work = core::NativePath(queue.WorkBase());
    // The extension is added to the string, because the path operator would make it a file inside
    // a folder of that name.
    testsupport::TestWorld::WriteFile(work.string() + ".MP4", "from a cancelled run");
    testsupport::TestWorld::WriteFile(work.string() + ".THM", "from a cancelled run");
    // Reports success but writes nothing, so the only files that could be filed are the stale
    // ones. The item must fail instead.
    queue.SetScriptPath(FakeScript("silent.sh", "exit 0\n"));
    auto item = Item("in/next.avi");
    uint32_t id = item->GetId();
    queue.Enqueue(std::move(item));
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_TRUE(queue.IsFailed(id));
    EXPECT_FALSE(fs::exists(Library() / "M4V00001"));
}

// The stand-in keeps copying the test's progress text to where the shipped script has ffmpeg
// write it (beside the work movie) until it is told to go.
TEST_F(MovieConvertTest, ProgressIsTheShareOfTheMovieWritten) {
    fs::path clip = m_world.Root() / "in" / "two seconds.avi";
    MakeMovie(clip, "-c:v mpeg4", false, 2);  // no sound, whose frames would make it a little longer
    // The percentages below are exact only for a clip of 2,000,000 microseconds.
    ASSERT_DOUBLE_EQ(Duration(clip), 2.0);
    fs::path go = m_world.Root() / "GO", report = m_world.Root() / "report.txt";
    cMovieConvert queue;
    queue.SetScriptPath(FakeScript(
        "progress.sh", "while [ ! -f " + platform::ShellQuote(go.string()) + " ]; do cp " +
                           platform::ShellQuote(report.string()) +
                           " \"$3.progress.new\" 2>/dev/null && mv \"$3.progress.new\" \"$3.progress\"; "
                           "sleep 0.02; done\necho m > \"$3\"\necho t > \"$4\"\n"));
    EXPECT_EQ(queue.CurrentProgressPercent(), -1);
    auto item = cMovieConvertItem::Create(platform::FromUtf8(clip.string()).c_str());
    ASSERT_NE(item, nullptr);
    queue.Enqueue(std::move(item));
    // The last readable out_time_us counts: 500000 of 2000000 gives 25, and N/A leaves the 1500000
    // before it in force, giving 75. Negative times are held at 0 and a number too large for 64
    // bits at 100. progress=end means 100 even though the time alone would give 50, and a report
    // without any known key gives -1.
    struct Case {
        const char* report;
        int percent;
    } cases[] = {
        {"frame=1\nout_time_us=0\nprogress=continue\n", 0},
        {"out_time_us=250000\nprogress=continue\nout_time_us=500000\nprogress=continue\n", 25},
        {"out_time_us=1500000\nprogress=continue\nout_time_us=N/A\n", 75},  // the last number read
        {"out_time_us=-3\n", 0},
        {"out_time_us=99999999999999999999\nprogress=continue\n", 100},
        {"out_time_us=1000000\nprogress=end\n", 100},
        {"garbage\n\x01\xff=\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Written under another name and then renamed, so the script never copies a half-written
        // report.
        testsupport::TestWorld::WriteFile(m_world.Root() / "report.new", c.report);
        fs::rename(m_world.Root() / "report.new", report);
        int percent = -2;
        // Script and queue pick up the new report in their own time, so this polls for up to about
        // five seconds.
        for (int i = 0; i < 500 && (percent = queue.CurrentProgressPercent()) != c.percent; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(percent, c.percent);
    }
    // Lets the script leave its loop and write its outputs; until then the queue cannot become
    // idle.
    testsupport::TestWorld::WriteFile(go, "");
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_EQ(queue.CurrentProgressPercent(), -1);
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "two seconds" / "M4V00001.MP4"));
}

// A script that cannot be started says nothing about the movie, so the item is dropped and not
// listed as failed.
TEST_F(MovieConvertTest, MissingScriptDropsTheItem) {
    cMovieConvert queue;
    queue.SetScriptPath((m_world.Root() / "no-such-script.sh").string());
    auto item = Item("in/a.avi");
    uint32_t id = item->GetId();
    queue.Enqueue(std::move(item));
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_FALSE(queue.IsFailed(id));
    EXPECT_FALSE(queue.IsQueued(id));
    EXPECT_NE(LogText().find("ERR: CreateProcess() - "), std::string::npos);
}

// The stand-in starts a long child of its own (as the real script starts ffmpeg) and records
// its process id: cancel must end that child too, not only the script.
TEST_F(MovieConvertTest, CancelEndsTheScriptAndItsChildThenGoesOn) {
    fs::path pidFile = m_world.Root() / "child.pid";
    cMovieConvert queue;
    // Only the title "slow" hangs; the others convert at once, which lets the same script show
    // that the queue goes on after the cancel.
    queue.SetScriptPath(FakeScript("slow.sh", "if [ \"$2\" = slow ]; then sleep 30 & echo $! > " +
                                                  platform::ShellQuote(pidFile.string()) +
                                                  "; wait; exit 0; fi\necho m > \"$3\"\necho t > \"$4\"\n"));
    auto slow = Item("in/slow.avi"), waiting = Item("in/waiting.avi"), next = Item("in/next.avi");
    uint32_t slowId = slow->GetId(), waitingId = waiting->GetId();
    queue.Enqueue(std::move(slow));
    queue.Enqueue(std::move(waiting));
    queue.Enqueue(std::move(next));
    // Waits for both signs, since the item becomes current before its script has started the
    // child.
    for (int i = 0; i < 400 && !(queue.IsCurrent(slowId) && fs::exists(pidFile)); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(queue.IsCurrent(slowId));
    cMovieItemInfo current;
    ASSERT_TRUE(queue.Current(current));
    EXPECT_EQ(current.title, u"slow");
    EXPECT_TRUE(queue.IsQueued(waitingId));
    // Removal works once; the second call finds nothing and returns false.
    EXPECT_TRUE(queue.RemoveQueued(waitingId));
    EXPECT_FALSE(queue.RemoveQueued(waitingId));
    std::this_thread::sleep_for(50ms);  // the child's pid is written
    pid_t child = ReadPid(pidFile);
    ASSERT_GT(child, 0);

    auto started = std::chrono::steady_clock::now();
    queue.CancelCurrent();
    ASSERT_TRUE(queue.WaitIdle(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);  // stopped, not waited for (30 s)
    EXPECT_FALSE(queue.IsFailed(slowId));
    EXPECT_FALSE(StillAliveAfterWaiting(child));  // the script's own child is gone too
    // The cancelled movie used up no number, so the next one is filed as the first, and the
    // removed item never ran.
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "next" / "M4V00001.MP4"));
    EXPECT_FALSE(fs::exists(Library() / "M4V00002"));
}

TEST_F(MovieConvertTest, ShutdownEndsARunningConversionAndKeepsTheQueue) {
    fs::path pidFile = m_world.Root() / "script.pid";
    // Held by pointer so that the test itself decides when the queue is destroyed.
    auto queue = std::make_unique<cMovieConvert>();
    // Records the shell's own process id, so the check below is on the script itself.
    queue->SetScriptPath(
        FakeScript("hang.sh", "echo $$ > " + platform::ShellQuote(pidFile.string()) + "\nsleep 30\n"));
    queue->Enqueue(Item("in/a.avi"));
    queue->Enqueue(Item("in/b.avi"));
    for (int i = 0; i < 400 && !fs::exists(pidFile); ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);
    pid_t script = ReadPid(pidFile);
    ASSERT_GT(script, 0);
    auto started = std::chrono::steady_clock::now();
    queue->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);  // stopped, not waited for (30 s)
    EXPECT_FALSE(queue->IsWorking());
    // Only b is left: a had already been taken out to run and is not put back.
    EXPECT_EQ(queue->Queued().size(), 1u);
    // After Shutdown the queue takes no new items, and Enqueue says so by returning false.
    EXPECT_FALSE(queue->Enqueue(Item("in/c.avi")));
    EXPECT_FALSE(StillAliveAfterWaiting(script));
    queue.reset();  // deletes the remaining item
}

}  // namespace

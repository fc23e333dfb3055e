// The update check against a real HTTP server on 127.0.0.1 that serves canned replies.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/Log.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "tests/support/ReplyServer.h"
#include "tests/support/TestWorld.h"
#include "update/UpdateCheck.h"

using namespace update;

using testsupport::TestWorld;

namespace {

// Runs the update check from request to user dialogue, and tests the reply parser and the page
// address filter on their own. Plist and Reply build an answer, a cReplyServer serves it, and
// PointAt stores the server's port in the configuration, where the check finds it. The outcome is
// then read from the returned result, the recorded day, the log, the calls RecordingUi collects or
// the command line program's output. A server has to be created before PointAt and must live until
// the check has ended. Expected results rest on 2.1.5 being the running version.
std::string Plist(const std::string& version, const std::string& page = "http://example.org/corvane") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>productName</key><string>Corvane</string>\n"
           "<key>productVersion</key><string>" +
           version + "</string>\n<key>productPageURL</key><string>" + page + "</string>\n</dict></plist>\n";
}

// Puts lengthLine into the headers as it stands and adds only the line end, so a case can pass a
// malformed header, or two headers joined by a line break.
std::string Reply(const std::string& body, const std::string& lengthLine) {
    return "HTTP/1.1 200 OK\r\nServer: test\r\n" + lengthLine + "\r\nContent-Type: text/xml\r\n\r\n" + body;
}
// Announces the body's true length in bytes; "<html/>" gives Content-Length: 7.
std::string Reply(const std::string& body) {
    return Reply(body, "Content-Length: " + std::to_string(body.size()));
}

class UpdateTest : public ::testing::Test {
protected:
    // Directs the check to the loopback address and the log into this test's own folder. The port
    // is left to PointAt, because it is known only once a server runs.
    void SetUp() override {
        config->Reload();
        core::SetLogPath((world.Root() / "log.txt").string());
        config->SetBool(u"DebugMode", core::kSectionCorvane, true);
        config->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1");
        config->Reload();
    }
    // The log path outlives the fixture, so it is set back; later tests would otherwise go on
    // logging into this test's folder.
    void TearDown() override { core::SetLogPath("log.txt"); }
    void PointAt(uint16_t port) { config->SetInt(u"UpdatePort", core::kSectionCorvane, port); }
    // Gives 0 when no day has been stored, which is why tests that start without a recorded check
    // expect 0 after a failure.
    int32_t LastCheck() { return config->GetInt(u"LastUpdateCheck", core::kSectionCorvane, 0); }
    std::string LogText() { return TestWorld::ReadFile(world.Root() / "log.txt"); }

    // Members are initialised in the order they are declared, so the test's world is set up before
    // the configuration is asked for.
    TestWorld world;
    core::cConfig* config = core::cConfig::Instance();
};

// Compares the whole request as one string, so a header that is added, dropped or moved fails the
// test. The Host line carries no port, although the server's port is configured separately.
TEST_F(UpdateTest, SendsTheRequestExactly) {
    testsupport::cReplyServer server(Reply(Plist("2.1.5")));
    PointAt(server.Port());
    RunUpdateCheck();
    EXPECT_EQ(server.Request(),
              "GET /index/update/com.halvorn.Corvane.win.plist/ HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "Accept-Language: en-us\r\n"
              "User-Agent: Corvane/2.1.5.296 (Windows)\r\n"
              "Host: 127.0.0.1\r\n"
              "\r\n");
}

struct ReplyCase {
    const char* name;
    std::string reply;
    // Also decides whether the check counts as done for today: the loop below expects a new day
    // only when this is true.
    bool bodyArrived;
    bool parsed;
    bool updateAvailable;
    // Expected new version, which stays empty when the reply names the running version, even
    // though the reply was parsed.
    const char16_t* version;
};

TEST_F(UpdateTest, ReadsRepliesOfEveryShape) {
    const std::string current = Plist("2.1.5");
    const std::string newer = Plist("2.2.0");
    // 411 characters before the line end, well over the 255 bytes that the long header case is
    // about; the length header after it must still be found.
    const std::string longLine = "X-Padding: " + std::string(400, 'a') + "\r\n";
    // The length header is matched by exact case at the start of a line, and the last one counts:
    // 3 followed by the real size reads the whole body, while a good size followed by x reads
    // none. 1048577 is one byte over 1 MiB. An announced 5000 with a shorter body is still parsed
    // once the server closes, but the text cut at 60 characters ends inside the DOCTYPE line and
    // cannot be.
    const ReplyCase cases[] = {
        {"same version", Reply(current), true, true, false, u""},
        {"newer version", Reply(newer), true, true, true, u"2.2.0"},
        {"older version counts as new", Reply(Plist("2.0")), true, true, true, u"2.0"},
        {"no Content-Length", "HTTP/1.1 200 OK\r\n\r\n" + newer, false, false, false, u""},
        {"lower-case header", Reply(newer, "content-length: " + std::to_string(newer.size())), false, false,
         false, u""},
        {"header not at the line start", Reply(newer, " Content-Length: 12"), false, false, false, u""},
        {"blanks around the number", Reply(newer, "Content-Length:\t " + std::to_string(newer.size()) + "  "),
         true, true, true, u"2.2.0"},
        {"non-numeric length", Reply(newer, "Content-Length: 12abc"), false, false, false, u""},
        {"negative length", Reply(newer, "Content-Length: -5"), false, false, false, u""},
        {"empty length", Reply(newer, "Content-Length:"), false, false, false, u""},
        {"length over 1 MiB", Reply(newer, "Content-Length: 1048577"), false, false, false, u""},
        {"length that overflows", Reply(newer, "Content-Length: 99999999999999999999999"), false, false,
         false, u""},
        {"last length wins",
         Reply(newer, "Content-Length: 3\r\nContent-Length: " + std::to_string(newer.size())), true, true,
         true, u"2.2.0"},
        {"last length invalid",
         Reply(newer, "Content-Length: " + std::to_string(newer.size()) + "\r\nContent-Length: x"), false,
         false, false, u""},
        {"header line over 255 bytes",
         "HTTP/1.1 200 OK\r\n" + longLine + "Content-Length: " + std::to_string(newer.size()) + "\r\n\r\n" +
             newer,
         true, true, true, u"2.2.0"},
        {"body shorter than announced", Reply(newer, "Content-Length: 5000"), true, true, true, u"2.2.0"},
        {"body cut inside the XML", Reply(newer.substr(0, 60), "Content-Length: 5000"), true, false, false,
         u""},
        {"closed in the headers", "HTTP/1.1 200 OK\r\nContent-Length: 200\r\nX-Fo", false, false, false, u""},
        {"closed before the body", "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n", false, false, false,
         u""},
        {"status line ignored",
         "HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(newer.size()) + "\r\n\r\n" + newer,
         true, true, true, u"2.2.0"},
        {"not a plist", Reply("<html><body>moved</body></html>"), true, false, false, u""},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is a marker that differs both from today and from the default of 0, so an untouched
        // setting can be told from a rewritten one.
        config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, 7);
        // Each case gets its own server, so the port has to be stored anew before the check.
        testsupport::cReplyServer server(c.reply);
        PointAt(server.Port());
        cUpdateResult result = RunUpdateCheck();
        // Holds in every case, because connecting and receiving a usable body are separate
        // results.
        EXPECT_TRUE(result.connected);
        EXPECT_EQ(result.bodyArrived, c.bodyArrived);
        EXPECT_EQ(result.parsed, c.parsed);
        EXPECT_EQ(result.updateAvailable, c.updateAvailable);
        EXPECT_EQ(result.newVersion, c.version);
        // The day is recorded whenever a body arrived, parsed or not.
        EXPECT_EQ(LastCheck(), c.bodyArrived ? TodayDayNumber() : 7);
    }
}

TEST_F(UpdateTest, ServerThatNeverAnswersTimesOut) {
    testsupport::cReplyServer server("", true);
    PointAt(server.Port());
    auto start = std::chrono::steady_clock::now();
    // Passes its own limits in place of the defaults, so the test does not have to sit through the
    // regular waiting time.
    cUpdateResult result = RunUpdateCheck({1000, 1000, 300});
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.connected);
    EXPECT_FALSE(result.bodyArrived);
    // No day was recorded, so the next check is still due.
    EXPECT_EQ(LastCheck(), 0);
    // Not a timing assertion on speed: only that the check did not wait forever.
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST_F(UpdateTest, HeadersThenSilenceTimesOutWithoutABody) {
    // The length line is complete, but the empty line that ends the headers never comes, so the
    // check is still waiting for headers when it gives up.
    testsupport::cReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n", true);
    PointAt(server.Port());
    cUpdateResult result = RunUpdateCheck({1000, 1000, 300});
    EXPECT_FALSE(result.bodyArrived);
    EXPECT_EQ(LastCheck(), 0);
}

TEST_F(UpdateTest, NetworkFailuresLogOneLineAndRecordNothing) {
    // A port that was just free: nothing listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, which asks the system to choose a free one; getsockname then tells
    // which. The socket is never put into listening state and is closed again, so a connection to
    // that port should be refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket address holds the port in network byte order; the setting and the log message
    // need the ordinary number.
    const uint16_t freePort = ntohs(address.sin_port);
    ::close(probe);

    PointAt(freePort);
    EXPECT_FALSE(RunUpdateCheck().connected);
    // The log grows during the test, so each search looks for the text of its own failure, here
    // with the chosen port.
    EXPECT_NE(LogText().find("could not connect to port [" + std::to_string(freePort) + "] of [127.0.0.1]"),
              std::string::npos);

    // A host that would end the Host line is never looked up, let alone sent.
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1/x\tEvil: 1");
    EXPECT_FALSE(RunUpdateCheck().connected);
    EXPECT_NE(LogText().find("couldn't resolve [127.0.0.1/x\tEvil: 1]"), std::string::npos);

    // The .invalid domain is reserved for names that must not resolve, so this lookup fails on any
    // proper network.
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"no-such-host.invalid");
    EXPECT_FALSE(RunUpdateCheck().connected);
    // Nothing has stored a day since the test began, so this single look covers all three
    // failures.
    EXPECT_EQ(LastCheck(), 0);
}

// An empty host and a port above 65535 both give way to the defaults. Squeezed into 16 bits, 70000
// would have become 4464, so the result of 80 shows that the range is checked before the value is
// narrowed.
TEST_F(UpdateTest, SettingsFallBackToTheMakersServer) {
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"");
    config->SetInt(u"UpdatePort", core::kSectionCorvane, 70000);
    EXPECT_EQ(UpdateHost(), kDefaultUpdateHost);
    EXPECT_EQ(UpdatePort(), 80);
}

// A check is due unless today's day number is the one stored: with nothing stored it is due, after
// today's check it is not, and with yesterday's number it is due again.
TEST_F(UpdateTest, DueOncePerDay) {
    EXPECT_TRUE(UpdateCheckDueToday());
    config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, TodayDayNumber());
    EXPECT_FALSE(UpdateCheckDueToday());
    config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, TodayDayNumber() - 1);
    EXPECT_TRUE(UpdateCheckDueToday());
}

// Stands in for the user's side of the dialogue. Calls are written down as lines of text in the
// order they come, so a test can compare the whole exchange with one list.
class RecordingUi : public iUpdateUi {
public:
    // Answers at once with the preset choice. The line holds the title, both button ids and the
    // text, as in "ask 177 179/180: ...", so a swapped button shows up too.
    bool Ask(unsigned titleId, const std::u16string& text, unsigned okId, unsigned cancelId) override {
        events.push_back("ask " + std::to_string(titleId) + " " + std::to_string(okId) + "/" +
                         std::to_string(cancelId) + ": " + platform::ToUtf8(text));
        return answer;
    }
    void Tell(unsigned titleId, const std::u16string& text) override {
        events.push_back("tell " + std::to_string(titleId) + ": " + platform::ToUtf8(text));
    }
    // Only records the address; no browser is started.
    void OpenUrl(const std::u16string& url) override { events.push_back("open " + platform::ToUtf8(url)); }
    // True accepts the download, false cancels it.
    bool answer = true;
    std::vector<std::string> events;
};

struct DialogueCase {
    const char* name;
    std::string reply;
    // The first two go to CheckForUpdate. notify allows a newer version to be offered; always
    // offers it even with notify off, and also reports that there is nothing new. answer is what
    // RecordingUi replies to the offer.
    bool notify, always, answer;
    std::vector<std::string> events;
};

TEST_F(UpdateTest, AsksReportsAndOpensAsTheCallerWants) {
    const std::string offer =
        "ask 177 179/180: Corvane version 2.2.0 has become available, would you like to download it now?";
    const std::string upToDate = "tell 185: No updates are currently available for Corvane.";
    // Refused addresses are not opened, and the user is told so.
    const std::string refused =
        "tell 385: The update server gave an address that is not a web page, so it was not opened:\n";
    const DialogueCase cases[] = {
        {"current, at start-up", Reply(Plist("2.1.5")), true, false, true, {}},
        {"current, by the user", Reply(Plist("2.1.5")), true, true, true, {upToDate}},
        {"newer, download",
         Reply(Plist("2.2.0")),
         true,
         false,
         true,
         {offer, "open http://example.org/corvane"}},
        {"newer, cancel", Reply(Plist("2.2.0")), true, false, false, {offer}},
        {"newer, notices off", Reply(Plist("2.2.0")), false, false, true, {}},
        {"newer, notices off, by the user",
         Reply(Plist("2.2.0")),
         false,
         true,
         true,
         {offer, "open http://example.org/corvane"}},
        {"page that is a local file",
         Reply(Plist("2.2.0", "file:///etc/passwd")),
         true,
         true,
         true,
         {offer, refused + "file:///etc/passwd"}},
        {"page with another scheme",
         Reply(Plist("2.2.0", "javascript:alert(1)")),
         true,
         true,
         true,
         {offer, refused + "javascript:alert(1)"}},
        {"page with a blank",
         Reply(Plist("2.2.0", "http://x.org/ --flag")),
         true,
         true,
         true,
         {offer, refused + "http://x.org/ --flag"}},
        {"page with a line break, long",
         Reply(Plist("2.2.0", "ftp://x\n" + std::string(200, 'a'))),
         true,
         true,
         true,
         {offer, refused + "ftp://x " + std::string(72, 'a') + "..."}},
        {"https page",
         Reply(Plist("2.2.0", "HTTPS://x.org/get")),
         true,
         true,
         true,
         {offer, "open HTTPS://x.org/get"}},
        {"no body, by the user", "HTTP/1.1 200 OK\r\n\r\n", true, true, true, {}},
        {"not a plist, by the user", Reply("<html/>"), true, true, true, {}},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case whose body arrived leaves today's number behind, so the day is cleared to give
        // all cases the same start.
        config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, 0);
        testsupport::cReplyServer server(c.reply);
        PointAt(server.Port());
        // A new recorder for each case, so its events hold this case's calls alone.
        RecordingUi ui;
        ui.answer = c.answer;
        CheckForUpdate(ui, c.notify, c.always);
        EXPECT_EQ(ui.events, c.events);
        // One connection is expected even where nothing is shown: switching notices off silences
        // the result but does not skip the check, and a useless reply is not asked for again.
        EXPECT_EQ(server.Connections(), 1);
    }
}

// Both flags are on and still no message appears. CheckForUpdate keeps a failed connection to
// itself; the message about a missing answer depends on the last argument of ReportUpdate, tested
// next.
TEST_F(UpdateTest, NoConnectionShowsNothingEvenWhenAsked) {
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"bad host");
    RecordingUi ui;
    CheckForUpdate(ui, true, true);
    EXPECT_TRUE(ui.events.empty());
}

// A check the user asked for in the window says when no usable answer came; the start-up
// check and the terminal's stay silent.
TEST_F(UpdateTest, ReportSaysNoAnswerOnlyWhenAskedTo) {
    const std::string said =
        "tell 405: Corvane got no answer from the update server. Check the connection to the Internet and "
        "try "
        "again later.";
    struct Case {
        const char* name;
        std::string reply;  // empty: no server at all
        // Passed as the last argument of ReportUpdate, the only flag that varies between these
        // cases.
        bool tell;
        std::vector<std::string> events;
    } cases[] = {
        {"unreachable, asked", "", true, {said}},
        {"unreachable, not asked", "", false, {}},
        {"no body, asked", "HTTP/1.1 200 OK\r\n\r\n", true, {said}},
        {"not a plist, asked", Reply("<html/>"), true, {said}},
        {"current, asked",
         Reply(Plist("2.1.5")),
         true,
         {"tell 185: No updates are currently available for Corvane."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the branches so that the server is still running when RunUpdateCheck
        // connects further down.
        std::unique_ptr<testsupport::cReplyServer> server;
        if (c.reply.empty()) {
            // The blank makes this host unusable, so the check fails without any server.
            config->SetString(u"UpdateHost", core::kSectionCorvane, u"bad host");
        } else {
            // The cases before this one may have left the unusable host in the configuration, so
            // the loopback address is put back.
            config->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1");
            server = std::make_unique<testsupport::cReplyServer>(c.reply);
            PointAt(server->Port());
        }
        RecordingUi ui;
        // Takes the two steps separately: RunUpdateCheck fetches the result and ReportUpdate turns
        // it into dialogue.
        ReportUpdate(ui, RunUpdateCheck(), true, true, c.tell);
        EXPECT_EQ(ui.events, c.events);
    }
}

// corvane-cli check-update: the same check from a terminal, its answers printed.
TEST_F(UpdateTest, CliPrintsTheOutcome) {
    // Without the variable the program is looked for in bin below the current folder, so the test
    // then depends on where it is started.
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    const std::string cli = std::string(bin ? bin : "bin") + "/corvane-cli";
    const std::string output = (world.Root() / "cli.txt").string();
    // Runs the program with its output going to a file and returns its exit code. The old file is
    // removed first, so text from an earlier run cannot satisfy a later search.
    auto run = [&](std::vector<std::string> arguments) {
        std::remove(output.c_str());
        platform::cProcess process;
        EXPECT_TRUE(process.Start(cli, arguments, output));
        EXPECT_TRUE(process.Wait(30000));
        return process.ExitCode();
    };
    {
        testsupport::cReplyServer server(Reply(Plist("2.2.0")));
        // The program is a separate process and is not given the port as an argument, so it has to
        // find it in the stored settings.
        PointAt(server.Port());
        EXPECT_EQ(run({"--yes", "check-update"}), 0);
        std::string text = TestWorld::ReadFile(output);
        EXPECT_NE(text.find("Software update available!"), std::string::npos) << text;
        EXPECT_NE(text.find("Download page: http://example.org/corvane"), std::string::npos) << text;
    }
    {
        testsupport::cReplyServer server(Reply(Plist("2.1.5")));
        PointAt(server.Port());
        // Being up to date is a success just like finding an update: both exit with 0, and only
        // the printed text tells them apart.
        EXPECT_EQ(run({"check-update"}), 0);
        EXPECT_NE(TestWorld::ReadFile(output).find("No updates are currently available"), std::string::npos);
    }
    // Without a Content-Length no body is read, so the program has no usable answer and exits with
    // 1.
    testsupport::cReplyServer silent("HTTP/1.1 200 OK\r\n\r\n");
    PointAt(silent.Port());
    EXPECT_EQ(run({"check-update"}), 1);
    EXPECT_NE(TestWorld::ReadFile(output).find("No usable answer"), std::string::npos);
}

struct BodyCase {
    const char* name;
    std::string body;
    // True as soon as the walk got something out of the reply, even if that is only the page
    // address and no version.
    bool parsed;
    // Any version text other than the running one sets this, including an empty one or 2.1.5 with
    // a blank after it.
    bool updateAvailable;
    const char16_t* version;
    const char16_t* page;
};

// Feeds bodies straight to EvaluateReplyBody, with no server or fixture. The walk passes over the
// first node whatever it is, then expects a plist holding a dict, and takes for a key the next
// string after it.
TEST(UpdateReplyTest, FindsTheKeysAsTheWalkDefines) {
    const std::string decl = "<?xml version=\"1.0\"?>";
    // The first two cases differ only in a leading comment: without it the plist itself is the
    // node passed over, and nothing is found. In the key walk an integer between key and string is
    // skipped, but a version key with no string after it ends the walk and keeps the page found
    // earlier. The bytes c3 a9 are the UTF-8 form of U+00E9, so they must arrive as one character.
    const BodyCase cases[] = {
        {"no declaration: the plist is the node passed over",
         "<plist><dict><key>productVersion</key><string>9</string></dict></plist>", false, false, u"", u""},
        {"a comment before the plist stands in for the declaration",
         "<!-- x --><plist><dict><key>productVersion</key><string>9</string></dict></plist>", true, true,
         u"9", u""},
        {"no dict", decl + "<plist><array/></plist>", false, false, u"", u""},
        {"root of another name", decl + "<list><dict/></list>", false, false, u"", u""},
        {"value not right after its key",
         decl +
             "<plist><dict><key>productVersion</key><integer>3</integer><string>3.0</string></dict></plist>",
         true, true, u"3.0", u""},
        {"page before version, other keys skipped",
         decl + "<plist><dict><key>productPageURL</key><string>http://a/</string><key>other</key><string>x</"
                "string>"
                "<key>productVersion</key><string>2.1.5</string></dict></plist>",
         true, false, u"", u"http://a/"},
        {"a version key with no string ends the walk",
         decl + "<plist><dict><key>productPageURL</key><string>http://a/</string><key>productVersion</key>"
                "<integer>1</integer></dict></plist>",
         true, false, u"", u"http://a/"},
        {"empty version string differs",
         decl + "<plist><dict><key>productVersion</key><string/></dict></plist>", true, true, u"", u""},
        {"version with a suffix differs",
         decl + "<plist><dict><key>productVersion</key><string>2.1.5 </string></dict></plist>", true, true,
         u"2.1.5 ", u""},
        {"UTF-8 text",
         decl + "<plist><dict><key>productVersion</key><string>3.0 \xc3\xa9t\xc3\xa9</string>"
                "</dict></plist>",
         true, true, u"3.0 \u00e9t\u00e9", u""},
        {"malformed XML", decl + "<plist><dict><key>productVersion</ke", false, false, u"", u""},
        {"empty", "", false, false, u"", u""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        cReplyInfo info = EvaluateReplyBody(c.body);
        EXPECT_EQ(info.parsed, c.parsed);
        EXPECT_EQ(info.updateAvailable, c.updateAvailable);
        EXPECT_EQ(info.newVersion, c.version);
        EXPECT_EQ(info.pageUrl, c.page);
    }
}

TEST(UpdateReplyTest, OnlyWebPagesAreSafe) {
    const struct {
        const char16_t* url;
        bool safe;
    } cases[] = {
        {u"http://example.org/", true},
        {u"https://example.org/x?y=1", true},
        {u"HtTp://a", true},
        {u"http://", false},
        {u"", false},
        {u"file:///etc/passwd", false},
        {u"/usr/bin/xterm", false},
        {u"javascript:alert(1)", false},
        {u"ftp://a/b", false},
        {u"http://a/ b", false},
        {u"http://a/\nb", false},
        {u" http://a/", false},
    };
    // The address is converted for the failure message because a char16_t string would not print
    // as readable text.
    for (const auto& c : cases) EXPECT_EQ(IsSafePageUrl(c.url), c.safe) << platform::ToUtf8(c.url);
}

}  // namespace

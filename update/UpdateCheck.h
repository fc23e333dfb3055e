// The update check: one plain HTTP/1.1 GET to the maker's update server, whose reply is a small
// XML property list naming the version on offer and its download page. No Qt here, so that the
// tray application and corvane-cli share it; each supplies the questions through iUpdateUi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The compared version, "%d.%d.%d" of kVersionMajor, kVersionMinor and kVersionPatch, and the
// full version sent in the User-Agent (kFullVersion).
#include "resources/Version.h"

inline constexpr const char* kUpdateRequestPath = "/index/update/com.halvorn.Corvane.win.plist/";
// Where the check goes unless the settings name another server (UpdateHost; the port is the
// UpdatePort setting, whose default is the server's).
inline constexpr const char* kDefaultUpdateHost = "update.halvorn.com";
// A reply body is a few hundred bytes; anything announced as larger is not read at all.
inline constexpr size_t kMaxReplyBody = 1024 * 1024;

struct cUpdateResult {
    bool connected = false;
    bool bodyArrived = false;  // a Content-Length was announced and at least one body byte came
    bool parsed = false;       // the body held a plist with a dictionary
    bool updateAvailable = false;
    std::u16string newVersion;
    std::u16string pageUrl;
    bool pageUrlSafe = false;  // pageUrl is an http or https address, fit to hand to a browser
};

// How long each stage may take; the reply limit covers sending and reading together. The tray
// application runs the check on a worker thread; these bound how long it (and a quit that waits
// for it) can take.
struct cUpdateTimeouts {
    int resolveMs = 2000;
    int connectMs = 3000;
    int replyMs = 4000;
};

// One complete exchange (no UI): connect, request, read, parse; records LastUpdateCheck when
// a body arrived.
cUpdateResult RunUpdateCheck(const cUpdateTimeouts& timeouts = {});

// The whole check with its questions, through a small interface the caller implements (the
// tray app shows message boxes; the CLI prints and asks).
class iUpdateUi {
public:
    virtual ~iUpdateUi() = default;
    // A question with two buttons; true for the first.
    virtual bool Ask(unsigned titleId, const std::u16string& text, unsigned okId, unsigned cancelId) = 0;
    // A report with the OK button only.
    virtual void Tell(unsigned titleId, const std::u16string& text) = 0;
    // Only ever given an http or https address.
    virtual void OpenUrl(const std::u16string& url) = 0;
};

// Silent on every network failure and on a reply without a usable body, also when
// alwaysReport is set. Otherwise it offers a newer version when notifyWhenNewer is set, and
// with alwaysReport it also says when the version is current.
void CheckForUpdate(iUpdateUi& ui, bool notifyWhenNewer, bool alwaysReport);
// The questions and reports of CheckForUpdate for a check already run. With tellUnreachable,
// a check that got no usable answer says so (a check the user asked for); otherwise it is
// silent as above.
void ReportUpdate(iUpdateUi& ui, const cUpdateResult& result, bool notifyWhenNewer, bool alwaysReport,
                  bool tellUnreachable = false);

// LastUpdateCheck differs from today's day number.
bool UpdateCheckDueToday();
// Seconds since 1970-01-01 UTC divided by 86400.
int32_t TodayDayNumber();

// The request exactly as it is sent.
std::string BuildUpdateRequest(std::string_view host);
// The server named by the settings: the default host when UpdateHost is empty, the default
// port when UpdatePort is not a port number. A host that is more than a name or a numeric
// address (a blank, a line break, a slash ...) is never contacted: it counts as unresolved.
std::string UpdateHost();
uint16_t UpdatePort();

// Where the reply's bytes come from: the socket, or memory for the fuzz target.
class iReplySource {
public:
    virtual ~iReplySource() = default;
    // More than 0: bytes stored; 0: the peer closed; less than 0: failed or timed out.
    virtual std::ptrdiff_t Read(char* buffer, size_t capacity) = 0;
};

struct cReplyBody {
    bool present = false;  // announced and at least one byte arrived
    std::string bytes;     // what arrived, at most the announced length
};

// Reads the header lines (each up to a line feed, the first one shorter than 3 bytes ending
// them) and then as much of the body as Content-Length announces. The header is taken only
// spelled exactly "Content-Length:" at the start of a line, and only with a plain decimal
// value of at most kMaxReplyBody; any other value counts as no body. The last one wins.
cReplyBody ReadReply(iReplySource& source);

struct cReplyInfo {
    bool parsed = false;
    bool updateAvailable = false;
    std::u16string newVersion;
    std::u16string pageUrl;
};

// Finds productVersion and productPageURL in the plist body; a version that differs in any
// way from this program's own counts as an update.
cReplyInfo EvaluateReplyBody(std::string_view body);

// http:// or https:// (any letter case) with a host after it, and no blank or control
// character anywhere: the only addresses handed to the desktop's opener.
bool IsSafePageUrl(std::u16string_view url);

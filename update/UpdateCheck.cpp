#include "update/UpdateCheck.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <pugixml.hpp>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

namespace update {

namespace {

// A header line is read into this many bytes; the rest of a longer line is counted, not kept.
constexpr size_t kLineCapacity = 256;
constexpr std::string_view kContentLength = "Content-Length:";

// Reads the source in blocks but hands the header out line by line, so that the body bytes
// that come in the same block as the last header line are not lost.
class cBufferedReader {
public:
    explicit cBufferedReader(iReplySource& source) : m_source(source) {}

    // One line into line (at most kLineCapacity - 1 bytes kept), up to and including its line
    // feed or until the source ends. Yields the bytes the line had, the cut ones included.
    size_t ReadLine(std::string& line) {
        line.clear();
        size_t count = 0;
        char c = 0;
        while (Next(c)) {
            ++count;
            if (line.size() < kLineCapacity - 1) line.push_back(c);
            if (c == '\n') break;
        }
        return count;
    }

    // Appends up to length bytes to out; stops early when the source ends.
    void ReadBody(std::string& out, size_t length) {
        while (out.size() < length) {
            if (m_pos == m_end && !Fill()) return;
            size_t take = std::min(length - out.size(), m_end - m_pos);
            out.append(m_block + m_pos, take);
            m_pos += take;
        }
    }

private:
    bool Next(char& c) {
        if (m_pos == m_end && !Fill()) return false;
        c = m_block[m_pos++];
        return true;
    }
    bool Fill() {
        if (m_ended) return false;
        std::ptrdiff_t n = m_source.Read(m_block, sizeof m_block);
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_pos = 0;
        m_end = static_cast<size_t>(n) <= sizeof m_block ? static_cast<size_t>(n) : sizeof m_block;
        return true;
    }

    iReplySource& m_source;
    char m_block[4096];
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_ended = false;
};

// The value of a Content-Length line: blanks, decimal digits, blanks, the line end. Anything
// else, and any length above the limit, counts as no body.
size_t ParseContentLength(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t digits = 0;
    size_t length = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
        length = length * 10 + static_cast<size_t>(value[i] - '0');
        if (length > kMaxReplyBody) return 0;
    }
    if (digits == 0) return 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\r' || value[i] == '\n'))
        ++i;
    return i == value.size() ? length : 0;
}

// The socket as a reply source, with one deadline for the whole reply.
class cSocketSource : public iReplySource {
public:
    cSocketSource(platform::cSocket& socket, std::chrono::steady_clock::time_point deadline)
        : m_socket(socket), m_deadline(deadline) {}
    std::ptrdiff_t Read(char* buffer, size_t capacity) override {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline -
                                                                          std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return -1;
        return m_socket.Receive(buffer, capacity, static_cast<int>(left));
    }

private:
    platform::cSocket& m_socket;
    std::chrono::steady_clock::time_point m_deadline;
};

// The text of an element: the value of its first child node (empty when it has none).
std::string_view ElementText(const pugi::xml_node& element) {
    return element.first_child().value();
}

std::u16string ComparedVersion() {
    core::cTextBuffer text(32);
    text.Format(u"%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    return std::u16string(text.View());
}

// A host name or numeric address: nothing that could end the Host line or smuggle in a header.
bool IsPlainHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int32_t TodayDayNumber() {
    return static_cast<int32_t>(std::time(nullptr) / 86400);
}

bool UpdateCheckDueToday() {
    return core::settings::kLastUpdateCheck.Get() != TodayDayNumber();
}

std::string UpdateHost() {
    std::u16string host = core::settings::kUpdateHost.Get();
    if (host.empty()) return kDefaultUpdateHost;
    return platform::ToUtf8(host);
}

uint16_t UpdatePort() {
    int32_t port = core::settings::kUpdatePort.Get();
    if (port <= 0 || port > 65535) port = core::settings::kUpdatePort.Default();
    return static_cast<uint16_t>(port);
}

std::string BuildUpdateRequest(std::string_view host) {
    std::string request;
    request.reserve(256);
    request += "GET ";
    request += kUpdateRequestPath;
    request += " HTTP/1.1\r\n";
    request += "Accept: */*\r\n";
    request += "Accept-Language: en-us\r\n";
    request += "User-Agent: Corvane/";
    request += kFullVersion;
    request += " (Windows)\r\n";
    request += "Host: ";
    request += host;
    request += "\r\n\r\n";
    return request;
}

cReplyBody ReadReply(iReplySource& source) {
    cBufferedReader reader(source);
    std::string line;
    size_t length = 0;
    while (reader.ReadLine(line) >= 3) {
        if (line.compare(0, kContentLength.size(), kContentLength) == 0)
            length = ParseContentLength(std::string_view(line).substr(kContentLength.size()));
    }
    cReplyBody body;
    if (length == 0) return body;
    body.bytes.reserve(length);
    reader.ReadBody(body.bytes, length);
    body.present = !body.bytes.empty();
    return body;
}

cReplyInfo EvaluateReplyBody(std::string_view body) {
    cReplyInfo info;
    pugi::xml_document document;
    // Declarations, doctypes and comments are kept as nodes, so that "the first top-level node"
    // is the XML declaration of a normal reply, which is passed over.
    const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                             pugi::parse_comments | pugi::parse_pi;
    if (!document.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8)) return info;
    pugi::xml_node first = document.first_child();
    if (!first) return info;
    pugi::xml_node plist = first.next_sibling("plist");
    if (!plist) return info;
    pugi::xml_node dict = plist.child("dict");
    if (!dict) return info;
    info.parsed = true;

    const std::string compared = platform::ToUtf8(ComparedVersion());
    for (pugi::xml_node key = dict.child("key"); key;) {
        std::string_view name = ElementText(key);
        pugi::xml_node from = key;
        if (name == "productPageURL" || name == "productVersion") {
            pugi::xml_node value = key.next_sibling("string");
            if (!value) break;
            std::string_view text = ElementText(value);
            if (name == "productPageURL") {
                info.pageUrl = platform::FromUtf8(text);
            } else if (text != compared) {
                info.newVersion = platform::FromUtf8(text);
                info.updateAvailable = true;
            }
            from = value;
        }
        key = from.next_sibling("key");
    }
    return info;
}

bool IsSafePageUrl(std::u16string_view url) {
    auto startsWith = [&](std::u16string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    if (!startsWith(u"http://") && !startsWith(u"https://")) return false;
    for (char16_t c : url)
        if (c <= u' ' || c == 0x7F) return false;
    return true;
}

cUpdateResult RunUpdateCheck(const cUpdateTimeouts& timeouts) {
    cUpdateResult result;
    const std::string host = UpdateHost();
    const uint16_t port = UpdatePort();
    const std::u16string hostText = platform::FromUtf8(host);

    platform::cSocket socket;
    platform::cSocket::eConnectResult connected = platform::cSocket::eConnectResult::kUnresolved;
    if (IsPlainHost(host)) connected = socket.Connect(host, port, timeouts.resolveMs, timeouts.connectMs);
    switch (connected) {
        case platform::cSocket::eConnectResult::kConnected:
            break;
        case platform::cSocket::eConnectResult::kUnresolved:
            core::LogF(u"couldn't resolve [%s]", hostText);
            return result;
        case platform::cSocket::eConnectResult::kNoSocket:
            core::LogF(u"socket error when opening [%s] port [%d]", hostText, static_cast<int>(port));
            return result;
        case platform::cSocket::eConnectResult::kFailed:
            core::LogF(u"could not connect to port [%d] of [%s]", static_cast<int>(port), hostText);
            return result;
    }
    result.connected = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.replyMs);
    // A failed send still reads: whatever the server managed to answer is taken.
    socket.SendAll(BuildUpdateRequest(host), timeouts.replyMs);
    cSocketSource source(socket, deadline);
    cReplyBody body = ReadReply(source);
    socket.Close();
    if (!body.present) return result;
    result.bodyArrived = true;

    cReplyInfo info = EvaluateReplyBody(body.bytes);
    result.parsed = info.parsed;
    result.updateAvailable = info.updateAvailable;
    result.newVersion = std::move(info.newVersion);
    result.pageUrl = std::move(info.pageUrl);
    result.pageUrlSafe = IsSafePageUrl(result.pageUrl);
    // Also when the body did not parse: the start-up check is not repeated that day.
    core::settings::kLastUpdateCheck.Set(TodayDayNumber());
    return result;
}

namespace {
constexpr size_t kShownAddressMax = 80;
}  // namespace

void CheckForUpdate(iUpdateUi& ui, bool notifyWhenNewer, bool alwaysReport) {
    ReportUpdate(ui, RunUpdateCheck(), notifyWhenNewer, alwaysReport);
}

void ReportUpdate(iUpdateUi& ui, const cUpdateResult& result, bool notifyWhenNewer, bool alwaysReport,
                  bool tellUnreachable) {
    if (!result.bodyArrived || !result.parsed) {
        if (tellUnreachable) {
            core::cTextBuffer text(512);
            text.LoadString(IDS_UPDATE_UNREACHABLE_TEXT);
            ui.Tell(IDS_UPDATE_CHECK_TITLE, std::u16string(text.View()));
        }
        return;
    }
    if (!alwaysReport && !(result.updateAvailable && notifyWhenNewer)) return;

    core::cTextBuffer text(1024);
    if (!result.updateAvailable) {
        text.LoadString(IDS_UP_TO_DATE_TEXT);
        ui.Tell(IDS_UP_TO_DATE_TITLE, std::u16string(text.View()));
        return;
    }
    text.FormatString(IDS_UPDATE_AVAILABLE_TEXT, result.newVersion);
    if (!ui.Ask(IDS_UPDATE_AVAILABLE_TITLE, std::u16string(text.View()), IDS_DOWNLOAD, IDS_CANCEL)) return;
    // The address comes from the network: only a web page is handed to the opener, never a
    // local file, a program or another scheme's handler.
    if (result.pageUrlSafe) {
        ui.OpenUrl(result.pageUrl);
        return;
    }
    core::LogF(u"not opening the download page [%s]", result.pageUrl);
    // The user asked for the download: they are told why nothing opens, with the address cut
    // to a line's worth and without its control characters.
    std::u16string shown = result.pageUrl.substr(0, kShownAddressMax);
    for (char16_t& c : shown)
        if (c < 0x20 || c == 0x7F) c = u' ';
    if (result.pageUrl.size() > kShownAddressMax) shown += u"...";
    text.FormatString(IDS_DOWNLOAD_NOT_WEB_FMT, shown);
    ui.Tell(IDS_DOWNLOAD_FAILED_TITLE, std::u16string(text.View()));
}

}  // namespace update

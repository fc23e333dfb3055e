#include "cli/TerminalSink.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/TextBuffer.h"
#include "resources/StringIds.h"

using namespace syncing;

namespace cli {
namespace {

class cTerminalSink : public iStatusSink {
public:
    explicit cTerminalSink(const cContext& context) : m_context(context) {}

    void SyncStarted() override {}
    void SyncFinished() override { EndBar(); }
    // A pair of status texts: the second one is advice ("You must re-sync ..."), printed whole
    // on its own line under the first rather than squeezed into the bar.
    void SetStatusIds(unsigned textId, unsigned secondId) override {
        core::cTextBuffer text(512), second(512);
        std::lock_guard guard(m_lock);
        if (textId) ShowMainLocked(Printable(text.LoadString(textId)));
        if (secondId) {
            EndBarLocked();
            std::printf("  %s\n", Printable(second.LoadString(secondId)).c_str());
            std::fflush(stdout);
        }
    }
    // A second line without a first is the item being copied: the bar shows it.
    void SetStatus(const char16_t* text, const char16_t* second) override {
        std::lock_guard guard(m_lock);
        if (text && *text) ShowMainLocked(Printable(text));
        // Only a terminal shows the bar and its item.
        if (second && m_context.interactive) m_second = Printable(second);
        DrawLocked();
    }
    void SetProgressMarquee(bool on) override {
        std::lock_guard guard(m_lock);
        m_marquee = on;
    }
    void SetProgressRange(int maximum) override {
        std::lock_guard guard(m_lock);
        m_max = maximum > 0 ? maximum : 1;
    }
    void SetProgressPos(int position) override {
        std::lock_guard guard(m_lock);
        m_pos = position;
        DrawLocked();
    }
    void ResetProgress() override {
        std::lock_guard guard(m_lock);
        m_pos = 0;
        m_marquee = false;
        EndBarLocked();
    }
    void SetLastSync(int64_t) override {}
    bool ShowMessage(unsigned titleId, unsigned textId, bool okOnly) override {
        core::cTextBuffer text(1024);
        text.LoadString(textId);
        return ShowMessageText(titleId, text.Text(), okOnly);
    }
    bool ShowMessageText(unsigned titleId, const char16_t* text, bool okOnly) override {
        std::lock_guard guard(m_lock);
        EndBarLocked();
        core::cTextBuffer title(256);
        title.LoadString(titleId);
        if (okOnly) {
            std::printf("%s\n%s\n", Printable(title.View()).c_str(),
                        Printable(text ? text : u"", true).c_str());
            std::fflush(stdout);
            return true;
        }
        std::printf("%s\n", Printable(title.View()).c_str());
        return Confirm(m_context, text ? std::u16string_view(text) : std::u16string_view());
    }

private:
    // The texts with every digit taken out: equal for two lines of one count.
    static bool SameButCount(const std::string& a, const std::string& b) {
        auto strip = [](const std::string& text) {
            std::string out;
            for (char c : text)
                if (c < '0' || c > '9') out.push_back(c);
            return out;
        };
        return a.size() != strip(a).size() && strip(a) == strip(b);
    }
    void ShowMainLocked(const std::string& text) {
        if (text.empty() || text == m_main) return;
        // A line that only counts on ("Converting songs: 12 of 140") takes the place of the one
        // before on a terminal; a log keeps the first.
        if (SameButCount(text, m_main)) {
            m_main = text;
            if (m_context.interactive) {
                std::printf("\r%s\x1b[K", m_main.c_str());
                std::fflush(stdout);
                m_inPlace = true;
            }
            return;
        }
        EndBarLocked();
        m_main = text;
        // The item of the phase before is not this phase's: the bar waits for one of its own.
        m_second.clear();
        // One that may count on stays open on a terminal, to be drawn over.
        if (m_context.interactive && m_main.find_first_of("0123456789") != std::string::npos) {
            std::printf("%s", m_main.c_str());
            m_inPlace = true;
        } else {
            std::printf("%s\n", m_main.c_str());
        }
        std::fflush(stdout);
    }
    void DrawLocked() {
        // Without an item of its own the bar waits, except to show that everything is done.
        if (!m_context.interactive || m_inPlace || m_marquee || m_pos <= 0 ||
            (m_second.empty() && m_pos < m_max))
            return;
        const int width = 30;
        int filled = static_cast<int>(static_cast<long long>(m_pos) * width / m_max);
        if (filled > width) filled = width;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '-');
        std::string name = m_second.size() > 40 ? m_second.substr(0, 37) + "..." : m_second;
        std::printf("\r[%s] %3d%% %-40s", bar.c_str(),
                    static_cast<int>(static_cast<long long>(m_pos) * 100 / m_max), name.c_str());
        std::fflush(stdout);
        m_barShown = true;
    }
    void EndBarLocked() {
        if (m_barShown || m_inPlace) std::printf("\n");
        m_barShown = false;
        m_inPlace = false;
    }
    void EndBar() {
        std::lock_guard guard(m_lock);
        EndBarLocked();
    }

    const cContext& m_context;
    std::mutex m_lock;
    std::string m_main, m_second;
    bool m_marquee = false, m_barShown = false;
    bool m_inPlace = false;  // the last main line was drawn over the one before, without a newline
    int m_max = 1024, m_pos = 0;
};

}  // namespace

iStatusSink* TerminalSink(const cContext& context) {
    static cTerminalSink sink(context);
    return &sink;
}

}  // namespace cli

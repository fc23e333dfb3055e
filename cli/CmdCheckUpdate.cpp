// corvane-cli check-update: asks the update server whether a newer version exists, as the
// Advanced page's button does, and prints what it learnt.
#include <cstdio>

#include "cli/Cli.h"
#include "update/UpdateCheck.h"

using namespace update;

namespace {

class cTerminalUpdateUi : public iUpdateUi {
public:
    explicit cTerminalUpdateUi(const cli::cContext& context) : m_context(context) {}

    bool Ask(unsigned titleId, const std::u16string& text, unsigned, unsigned) override {
        m_answered = true;
        std::printf("%s\n", cli::Text(titleId).c_str());
        return cli::Confirm(m_context, cli::Wide(cli::Printable(text, true)));
    }
    void Tell(unsigned titleId, const std::u16string& text) override {
        m_answered = true;
        std::printf("%s\n%s\n", cli::Text(titleId).c_str(), cli::Printable(text, true).c_str());
    }
    // A terminal has no browser of its own: the address is printed for the user to open.
    void OpenUrl(const std::u16string& url) override {
        std::printf("Download page: %s\n", cli::Printable(url).c_str());
    }

    bool Answered() const { return m_answered; }

private:
    const cli::cContext& m_context;
    bool m_answered = false;
};

int RunCheckUpdate(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("check-update takes no arguments", "check-update");
    cli::StartEngine(context);
    cTerminalUpdateUi ui(context);
    CheckForUpdate(ui, true, true);
    if (ui.Answered()) return cli::kExitOk;
    // The check itself stays silent on every failure; the terminal says that nothing came.
    std::printf("No usable answer from the update server %s port %u.\n", UpdateHost().c_str(),
                static_cast<unsigned>(UpdatePort()));
    return cli::kExitRefused;
}

const cli::cRegistrar reg({"check-update", "ask the update server for a newer version",
                           "Usage: corvane-cli check-update [--yes]\n"
                           "Asks the update server (settings UpdateHost and UpdatePort, section Corvane)\n"
                           "whether a newer version exists. When one does, it asks whether to download it\n"
                           "and prints the download page. Exit 0 when the server answered, 1 when no usable\n"
                           "answer came.\n",
                           &RunCheckUpdate});

}  // namespace

/*
 * Keeps one pointer to the application core, which SetCoreLink replaces and CoreLink() reads,
 * falling back to a do-nothing object while it is null, so callers need no null check. The link is
 * borrowed: it must outlive its registration.
 */
#include "ui/CoreLink.h"

#include <atomic>

namespace ui {
namespace {

class cNullCoreLink : public iCoreLink {
public:
    Window CoreWindow() override { return 0; }
    void SetMainWindow(Window) override {}
    void SetStatusWindow(Window) override {}
    void SetStatusIds(unsigned, unsigned) override {}
    void SetStatus(const char16_t*, const char16_t*) override {}
    void ShowFreeSpace() override {}
    void SetLastSync(int64_t) override {}
    void EnablePageButtons(bool) override {}
    void EnableBookmarksButton(bool) override {}
};

cNullCoreLink g_nullLink;
std::atomic<iCoreLink*> g_link{nullptr};

}  // namespace

void SetCoreLink(iCoreLink* link) {
    g_link = link;
}

iCoreLink& CoreLink() {
    iCoreLink* link = g_link.load();
    return link ? *link : g_nullLink;
}

}  // namespace ui

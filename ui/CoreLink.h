// What the windows ask of the application core. The core registers itself at start-up; without
// it (tests of single windows) a link that does nothing stands in.
#pragma once

#include <cstdint>
#include <string>

#include "ui/Messages.h"

namespace ui {

class iCoreLink {
public:
    virtual ~iCoreLink() = default;
    virtual Window CoreWindow() = 0;
    virtual void SetMainWindow(Window window) = 0;
    virtual void SetStatusWindow(Window window) = 0;
    virtual void SetStatusIds(unsigned textId, unsigned subTextId) = 0;
    virtual void SetStatus(const char16_t* text, const char16_t* subText) = 0;
    virtual void ShowFreeSpace() = 0;
    virtual void SetLastSync(int64_t time) = 0;
    virtual void EnablePageButtons(bool enable) = 0;
    virtual void EnableBookmarksButton(bool enable) = 0;
    // The main status line last shown (empty when none was), for a main window opened later.
    virtual std::u16string StatusLine() { return {}; }
};

void SetCoreLink(iCoreLink* link);
iCoreLink& CoreLink();

}  // namespace ui

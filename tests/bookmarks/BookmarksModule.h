// The bookmarks tests' two steps: store a choice of collections as the page does, and run the
// bookmarks module once the way a sync does.
#pragma once

#include <initializer_list>

#include "core/LinkList.h"
#include "media/Bookmarks.h"
#include "tests/support/ModuleRun.h"

namespace testsupport {

inline void ChooseBookmarks(std::initializer_list<const char16_t*> names) {
    core::cLinkList list(true);
    for (const char16_t* n : names) list.Add(new media::cBookmarksGroup(n, 0, false));
    media::cBookmarksLoader().SaveChosenGroups(list);
}

inline void SyncBookmarksModule() {
    media::cSyncBookmarks module;
    syncing::cSyncRun& run = ModuleRun();
    module.Load(run);
    module.Prepare(run);
    module.Transfer(run);
    module.Finish(run);
}

}  // namespace testsupport

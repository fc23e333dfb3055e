// The bookmarks tests' two steps: store a choice of collections as the page does, and run the
// bookmarks module once the way a sync does; and the pieces of the file a sync writes.
#pragma once

#include <initializer_list>
#include <string>

#include "core/LinkList.h"
#include "media/Bookmarks.h"
#include "tests/support/ModuleRun.h"

namespace testsupport {

// The stick's bookmarks.html: this header, a line for each bookmark, this footer.
inline const std::string kBookmarksHeader =
    "<!--Ver.01-->\n<!DOCTYPE Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
    "    It will be read and overwritten.\n    Do Not Edit! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
inline const std::string kBookmarksFooter = "</DL><p>";

inline std::string BookmarkLine(const std::string& title, const std::string& url) {
    return "\t<DT><A HREF=\"" + url +
           "\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\" LAST_CHARSET=\"UTF-8\">" + title +
           "</A>\n";
}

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

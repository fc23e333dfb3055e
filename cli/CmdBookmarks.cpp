// corvane-cli bookmarks: the collections of Favorites and the browsers, and which of them go to
// the stick.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/LinkList.h"
#include "media/Bookmarks.h"
#include "platform/KnownFolders.h"

using namespace syncing;
using namespace media;

namespace {

// Lists the bookmark collections or replaces the stored choice of them. RunBookmarks picks the
// path from the first argument and starts the engine before either one. List and Choose each load
// the groups afresh through cBookmarksLoader, so names are matched against what exists at that
// moment. Only Choose saves.
const char* KindOf(const cBookmarksGroup& group) {
    // Tested first, so a group with both flags set shows as "link".
    if (group.m_single) return "link";
    return group.m_loose ? "links" : "folder";
}

int List() {
    core::cLinkList groups(true);
    cBookmarksLoader loader;
    loader.LoadGroups(groups);
    // Only a notice: browser collections can exist without this folder, so the listing goes on.
    if (FavoritesFolderOrNone().empty())
        std::printf("No Favorites folder (%s).\n", cli::Printable(platform::FavoritesFolder()).c_str());
    bool any = false;
    for (auto* g : core::Each<cBookmarksGroup>(groups)) {
        // Nameless groups don't count either, so a list of nothing else still ends in "No bookmark
        // collections."
        if (g->m_name.Length() == 0) continue;
        any = true;
        // Printable turns a tab inside a name into "?", which keeps the tab-separated columns
        // intact.
        std::printf("[%c] %s\t%u\t%s\t%s\n", g->m_checked ? 'x' : ' ',
                    cli::Printable(g->m_name.View()).c_str(), g->m_count, KindOf(*g),
                    cli::Printable(BookmarkSourceName(g->m_source)).c_str());
    }
    if (!any) std::printf("No bookmark collections.\n");
    return cli::kExitOk;
}

// All or nothing: with "choose News Nope" and only News known, the return at Nope comes before the
// save, so the stored choice stays. Without names, an empty list is saved.
int Choose(const std::vector<std::string>& names) {
    core::cLinkList groups(true);
    cBookmarksLoader loader;
    loader.LoadGroups(groups);
    std::set<std::u16string> known;
    for (auto* g : core::Each<cBookmarksGroup>(groups)) known.emplace(g->m_name.View());
    core::cLinkList chosen(true);
    for (const std::string& name : names) {
        std::u16string wide = cli::Wide(name);
        if (!known.count(wide)) {
            std::fprintf(stderr, "corvane-cli: no bookmark collection named '%s'\n", name.c_str());
            return cli::kExitRefused;
        }
        chosen.Add(new cBookmarksGroup(wide.c_str(), 0, false));
    }
    loader.SaveChosenGroups(chosen);
    return cli::kExitOk;
}

int RunBookmarks(cli::cContext& context) {
    const auto& a = context.args;
    if (a.empty()) {
        cli::StartEngine(context);
        return List();
    }
    if (a[0] == "choose") {
        cli::StartEngine(context);
        return Choose(std::vector<std::string>(a.begin() + 1, a.end()));
    }
    // Reached before StartEngine, so a mistyped argument costs no engine start.
    return cli::UsageError("usage: bookmarks | bookmarks choose [NAME...]", "bookmarks");
}

const cli::cRegistrar reg(
    {"bookmarks", "list the bookmark collections or choose the ones to sync",
     "Usage: corvane-cli bookmarks\n"
     "       corvane-cli bookmarks choose [NAME...]\n"
     "Without arguments lists each collection of ~/Favorites, of Firefox's default profile\n"
     "and of the Default profiles of Chromium and Google Chrome: [x] when chosen, its name,\n"
     "the number of links, its kind (a folder, a single link, or a browser root's loose\n"
     "links) and its source. A browser collection's name is SOURCE/ROOT for a root's loose\n"
     "links and SOURCE/ROOT/FOLDER for a folder, e.g. firefox/toolbar/News. choose stores\n"
     "exactly the named collections as the choice (none: nothing is synced); a name that\n"
     "is not a collection refuses the change (exit 1). With neither ~/Favorites nor a\n"
     "chosen browser collection a sync leaves the stick's own bookmarks as they are.\n",
     &RunBookmarks});

}  // namespace

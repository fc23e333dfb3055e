// Bookmarks: the Favorites folder's shortcut files and the browsers' bookmarks written as the PSP
// browser's one flat bookmarks.html, first as a copy on the computer, then copied to the stick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkList.h"
#include "core/String.h"
#include "media/BrowserBookmarks.h"
#include "sync/SyncModule.h"

namespace media {

class cSyncBookmarks : public syncing::iSyncModule {
public:
    void Load(syncing::cSyncRun& run) override;
    bool RemovesNothingFrom(std::u16string_view root) const override;
    // Mirrors the browser folder only when Load has a copy to put there.
    void Prepare(syncing::cSyncRun& run) override;
    unsigned GetStatusTextId() override;

private:
    std::string m_planned;  // a planning run's file, made in memory
};

// One collection: of Favorites a folder, or one shortcut lying directly in Favorites; of a
// browser a folder below one of its roots, or the root's loose bookmarks.
struct cBookmarksGroup : public core::iLinkable {
    cBookmarksGroup(const char16_t* name, uint32_t count, bool checked);

    bool IsBrowser() const { return m_source != eBookmarkSource::kFavorites; }

    bool m_single = false;
    bool m_checked;
    uint32_t m_count;
    // The stored name: a Favorites entry's name, or a browser collection's CollectionKey.
    core::cString m_name;

    // A browser's collection, as read when the groups were loaded.
    eBookmarkSource m_source = eBookmarkSource::kFavorites;
    eBrowserRoot m_root = eBrowserRoot::kOther;
    bool m_loose = false;
    std::u16string m_title;  // the folder's title
    std::vector<cBrowserLink> m_links;
};

class iLoader {
public:
    virtual ~iLoader() = default;
    virtual void LoadGroups(core::cLinkList& list) = 0;
    virtual void WriteBookmarks(core::cLinkList& groups, core::cLinkList& items) = 0;
    virtual void SaveChosenGroups(core::cLinkList& list) = 0;
};

class cBookmarksLoader : public iLoader {
public:
    // With a run, the chosen groups and the documents folder are the run's and a copy that
    // cannot be written is a failure of it; without one (the pages), the settings' own.
    explicit cBookmarksLoader(syncing::cSyncRun* run = nullptr);
    ~cBookmarksLoader() override;

    // One group per folder and per shortcut directly in Favorites, then one per collection of
    // each browser, ticked when its name is among the stored choice. A source that cannot be
    // read is logged and left out. In a run only the browsers with a chosen collection are read.
    void LoadGroups(core::cLinkList& list) override;
    // After LoadGroups: the stored choices of sources that could not be listed (Favorites
    // missing, a browser's file locked or damaged), which a save of the page's ticks must keep.
    const std::vector<std::u16string>& UnlistedChoices() const { return m_unlistedChoices; }
    // After LoadGroups: whether any source could be listed at all.
    bool AnySourceListed() const { return m_anyListed; }
    // Writes the computer's copy for the ticked groups and, when it was written whole, appends
    // its cBookmarksFile item.
    void WriteBookmarks(core::cLinkList& groups, core::cLinkList& items) override;
    // Stores the names of the list's groups as the choice.
    void SaveChosenGroups(core::cLinkList& list) override;

    static void LoadChosenGroups(core::cLinkList& list);
    void LoadFavorites(const std::u16string& favorites, core::cLinkList& chosen, core::cLinkList& list);
    // The run's chosen groups when there is a run, else LoadChosenGroups.
    void LoadChosen(core::cLinkList& list);
    static bool IsChosenGroup(core::cLinkList& chosen, const char16_t* name);
    // Shortcuts below folder at any depth (as deep as WriteFolder goes).
    static uint32_t CountBookmarks(const std::u16string& folder, int depth = 0);

    void WriteFolder(const std::u16string& folder, int depth = 0);
    void WriteBookmark(const std::u16string& name, const std::u16string& path);
    void WriteBookmarkLine(std::u16string_view title, std::u16string_view url);
    // The copy is written under a temporary name; EndFile puts it in place and is false (the
    // temporary removed) when any of it could not be written.
    void BeginFile();
    bool EndFile();

    uint32_t GetWritten() const { return m_written; }
    // In a planning run the file is made in memory only: what a sync would write.
    const std::string& Planned() const { return m_planned; }

private:
    void Write(const char* bytes, size_t size);
    int CloseFile();
    std::u16string DocsFolder() const;
    std::u16string PartCopyPath() const;
    std::u16string CopyPath() const;
    void CopyFailed(const char16_t* line, const std::u16string& path, int error);

    syncing::cSyncRun* m_run;
    std::vector<std::u16string> m_unlistedChoices;
    bool m_anyListed = false;

    int m_fd = -1;    // the copy being written, a descriptor of platform::Files()
    int m_error = 0;  // the first failed write's errno
    uint32_t m_written = 0;
    bool m_planning = false;  // writing into m_planned, not into a file
    std::string m_planned;
};

// Text for an attribute or the content of bookmarks.html: &, <, >, " and ' as entities, line
// breaks and other controls as blanks, so no title or URL can end its line or its tag early.
std::u16string EscapeBookmarkText(std::u16string_view text);

// The source's name as the pages show it ("Firefox"), in the user's language.
std::u16string BookmarkSourceName(eBookmarkSource source);
// What the pages show for a collection: a Favorites name, a browser folder's title, or the name
// of the root whose loose bookmarks it holds ("Bookmarks Toolbar").
std::u16string BookmarkGroupTitle(const cBookmarksGroup& group);

// The Favorites folder, or empty when there is none.
std::u16string FavoritesFolderOrNone();
// The computer's copy: {documents}/Corvane/bookmarks.html.
std::u16string BookmarksCopyPath();

// Folders of Favorites nested deeper than this are not entered, so that a link that leads
// back up the tree cannot make the walk endless.
inline constexpr int kMaxBookmarkDepth = 32;

}  // namespace media

#include "media/Bookmarks.h"

#include <algorithm>
#include <cerrno>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/Container.h"
#include "sync/SyncRun.h"

using namespace core;
using namespace syncing;

namespace media {

namespace {

// Where the browser's bookmarks go on the stick, relative to its root.
constexpr const char16_t* kFolder = u"PSP/SYSTEM/BROWSER";

constexpr char kHeader[] =
    "<!--Ver.01-->\n<!DOCTYPE Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
    "    It will be read and overwritten.\n    Do Not Edit! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
constexpr char kFooter[] = "</DL><p>";
static_assert(sizeof kHeader - 1 == 265 && sizeof kFooter - 1 == 8);

constexpr std::u16string_view kShortcut = u".url";
// Windows reads the URL into a buffer of 256 characters, the last one the terminator.
constexpr size_t kMaxUrl = 255;

bool IsShortcutName(std::u16string_view name) {
    return name.find(kShortcut) != std::u16string_view::npos;
}
std::u16string_view CutAtShortcut(std::u16string_view name) {
    return name.substr(0, name.find(kShortcut));
}

std::u16string CopyPathIn(std::u16string_view docs) {
    return JoinPath({docs, u"Corvane", u"bookmarks.html"});
}

// A group name is one entry of Favorites: it never leads elsewhere.
bool IsPlainName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

// Both files hold the same bytes (each read whole, within the size a bookmarks file can reach).
bool SameContents(const std::u16string& a, const std::u16string& b) {
    constexpr uint64_t kLimit = 16u << 20;
    std::string first, second;
    return platform::ReadWholeFile(NativePath(a), first, kLimit) == 0 &&
           platform::ReadWholeFile(NativePath(b), second, kLimit) == 0 && first == second;
}

}  // namespace

std::u16string EscapeBookmarkText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\'':
                out += u"&#39;";
                break;
            default:
                out += c < u' ' || c == 0x7F ? u' ' : c;
        }
    }
    return out;
}

std::u16string BookmarkSourceName(eBookmarkSource source) {
    static constexpr unsigned kIds[] = {IDS_SOURCE_FAVORITES, IDS_SOURCE_FIREFOX, IDS_SOURCE_CHROMIUM,
                                        IDS_SOURCE_CHROME};
    cTextBuffer text(64);
    return text.LoadString(kIds[static_cast<int>(source)]) ? std::u16string(text.View()) : std::u16string();
}

std::u16string BookmarkGroupTitle(const cBookmarksGroup& group) {
    if (!group.IsBrowser()) return std::u16string(group.m_name.View());
    if (!group.m_loose && !group.m_title.empty()) return group.m_title;
    static constexpr unsigned kRootIds[] = {IDS_ROOT_MENU, IDS_ROOT_TOOLBAR, IDS_ROOT_OTHER, IDS_ROOT_MOBILE};
    cTextBuffer text(128);
    text.LoadString(group.m_loose ? kRootIds[static_cast<int>(group.m_root)] : IDS_UNTITLED_FOLDER);
    return std::u16string(text.View());
}

std::u16string FavoritesFolderOrNone() {
    std::u16string folder = platform::FavoritesFolder();
    if (folder.empty() || !IsFolder(folder)) return {};
    return folder;
}

std::u16string BookmarksCopyPath() {
    return CopyPathIn(cConfig::Instance()->DocsFolderCopy());
}

unsigned cSyncBookmarks::GetStatusTextId() {
    return IDS_SYNCING_BOOKMARKS;
}

bool cSyncBookmarks::RemovesNothingFrom(std::u16string_view root) const {
    return HoldsNothing(root, kFolder);
}

void cSyncBookmarks::Load(cSyncRun& run) {
    SetBasePath(run, kFolder);
    m_items.DeleteAll();
    cLinkList groups(true);
    cBookmarksLoader loader(&run);
    loader.LoadGroups(groups);
    loader.WriteBookmarks(groups, m_items);
    m_planned = loader.Planned();
}

void cSyncBookmarks::Prepare(cSyncRun& run) {
    // Without a copy to put there (no Favorites folder, or the computer's copy could not be
    // written) the stick's browser folder is left as it is: its bookmarks.html is the PSP's own.
    if (!m_items.First()) {
        Log(u"No bookmarks to sync: the stick's bookmarks are left alone");
        ComputeTotal(run);
        return;
    }
    iSyncModule::Prepare(run);
    if (!run.IsPlanning()) return;
    // The computer's copy was not written: the stick's file is compared with what would be.
    for (auto* item : Each<iContainer>(m_items)) {
        const char16_t* destination = item->GetDestination();
        cPathInfo there;
        std::string bytes;
        const bool same =
            destination && GetPathInfo(destination, there, false) && there.IsFile() &&
            there.size == m_planned.size() &&
            platform::ReadWholeFile(NativePath(destination), bytes, m_planned.size() + 1) == 0 &&
            bytes == m_planned;
        item->SetNeedsCopy(!same);
    }
    ComputeTotal(run);
}

cBookmarksGroup::cBookmarksGroup(const char16_t* name, uint32_t count, bool checked)
    : m_checked(checked), m_count(count) {
    if (name) m_name.Set(name);
}

cBookmarksLoader::cBookmarksLoader(cSyncRun* run) : m_run(run) {}

std::u16string cBookmarksLoader::DocsFolder() const {
    return m_run ? m_run->Settings().docsFolder : cConfig::Instance()->DocsFolderCopy();
}

// The copy is written under this name beside its place and renamed once complete.
std::u16string cBookmarksLoader::PartCopyPath() const {
    return JoinPath({DocsFolder(), u"Corvane", u".bookmarks.html.part"});
}

std::u16string cBookmarksLoader::CopyPath() const {
    return CopyPathIn(DocsFolder());
}

// Logs the line with the error's text and, while a sync runs, lists the copy as not made.
void cBookmarksLoader::CopyFailed(const char16_t* line, const std::u16string& path, int error) {
    errno = error;
    Log(line, true);
    if (m_run && m_run->IsSyncing()) m_run->AddFailure(path, error);
}

void cBookmarksLoader::LoadChosen(cLinkList& list) {
    if (!m_run) {
        LoadChosenGroups(list);
        return;
    }
    for (const std::u16string& name : m_run->Settings().bookmarkGroups)
        list.Add(new cBookmarksGroup(name.c_str(), 0, true));
}
cBookmarksLoader::~cBookmarksLoader() {
    if (m_fd >= 0) {
        CloseFile();
        RemoveFile(PartCopyPath());
    }
}

void cBookmarksLoader::LoadGroups(cLinkList& list) {
    cLinkList chosen(true);
    LoadChosen(chosen);
    m_unlistedChoices.clear();
    m_anyListed = false;
    auto keepChoicesOf = [&](eBookmarkSource source) {
        for (auto* group : Each<cBookmarksGroup>(chosen))
            if (SourceOfKey(group->m_name.View()) == source)
                m_unlistedChoices.emplace_back(group->m_name.View());
    };
    std::u16string favorites = FavoritesFolderOrNone();
    if (favorites.empty()) {
        Log(u"Unable to locate Favorites folder");
        keepChoicesOf(eBookmarkSource::kFavorites);
    } else {
        m_anyListed = true;
        LoadFavorites(favorites, chosen, list);
    }
    for (eBookmarkSource source : kBrowserSources) {
        // A sync reads only the browsers it writes from: a copy of places.sqlite is not free.
        if (m_run &&
            std::none_of(m_run->Settings().bookmarkGroups.begin(), m_run->Settings().bookmarkGroups.end(),
                         [&](const std::u16string& name) { return SourceOfKey(name) == source; }))
            continue;
        cBrowserSource read = ReadBrowserSource(source);
        if (!read.read) {
            // In a sync the source holds a chosen collection that the stick will now miss: the
            // line is written whatever DebugMode says, so the user can look up why.
            const std::u16string name = BookmarkSourceName(source), why = platform::FromUtf8(read.error);
            const cFormatArg args[] = {cFormatArg(name), cFormatArg(why)};
            std::u16string line;
            FormatInto(line, u"Bookmarks of %s skipped: %s", args, 2);
            if (m_run)
                LogAlways(line);
            else
                Log(line.c_str());
            keepChoicesOf(source);
            continue;
        }
        m_anyListed = true;
        for (cBrowserCollection& collection : read.collections) {
            std::u16string key = CollectionKey(source, collection);
            auto* group = new cBookmarksGroup(key.c_str(), static_cast<uint32_t>(collection.links.size()),
                                              IsChosenGroup(chosen, key.c_str()));
            group->m_source = source;
            group->m_root = collection.root;
            group->m_loose = collection.loose;
            group->m_title = std::move(collection.title);
            group->m_links = std::move(collection.links);
            list.Add(group);
        }
    }
}

void cBookmarksLoader::LoadFavorites(const std::u16string& favorites, cLinkList& chosen, cLinkList& list) {
    cFileSearch search;
    if (!search.First(favorites.c_str(), FindAny, true)) return;
    do {
        std::u16string_view name = search.GetFileName();
        uint32_t count;
        bool single;
        if (search.IsFolder()) {
            count = CountBookmarks(JoinPath({favorites, name}), 1);
            single = false;
        } else if (IsShortcutName(name) && search.IsRegularFile()) {
            count = 1;
            single = true;
        } else {
            continue;
        }
        std::u16string groupName(CutAtShortcut(name));
        auto* group = new cBookmarksGroup(groupName.c_str(), count, IsChosenGroup(chosen, groupName.c_str()));
        group->m_single = single;
        list.Add(group);
    } while (search.NextAny());
}

uint32_t cBookmarksLoader::CountBookmarks(const std::u16string& folder, int depth) {
    if (depth > kMaxBookmarkDepth) return 0;
    uint32_t count = 0;
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) return 0;
    do {
        std::u16string_view name = search.GetFileName();
        if (search.IsFolder())
            count += CountBookmarks(JoinPath({folder, name}), depth + 1);
        else if (IsShortcutName(name) && search.IsRegularFile())
            ++count;
    } while (search.NextAny());
    return count;
}

void cBookmarksLoader::WriteBookmarks(cLinkList& groups, cLinkList& items) {
    std::u16string favorites = FavoritesFolderOrNone();
    // Without Favorites the file is written only for a browser collection that was chosen and
    // read: a user who never chose one keeps the PSP's own bookmarks on the stick.
    bool anyBrowser = false;
    for (auto* group : Each<cBookmarksGroup>(groups)) anyBrowser |= group->m_checked && group->IsBrowser();
    if (favorites.empty() && !anyBrowser) return;
    BeginFile();
    for (auto* group : Each<cBookmarksGroup>(groups)) {
        if (!group->m_checked) continue;
        if (group->IsBrowser()) {
            for (const cBrowserLink& link : group->m_links) WriteBookmarkLine(link.title, link.url);
            continue;
        }
        if (favorites.empty() || !IsPlainName(group->m_name.View())) continue;
        std::u16string path = JoinPath({favorites, group->m_name.View()});
        if (group->m_single) path += kShortcut;
        // The exact path (a "*" or "?" in a name is no wildcard here); gone since the list
        // was made means skipped.
        cPathInfo info;
        if (!GetPathInfo(path, info)) continue;
        if (info.IsFolder())
            WriteFolder(path, 1);
        else if (info.IsFile())
            WriteBookmark(path.substr(path.rfind(u'/') + 1), path);
    }
    // Only a copy written whole goes to the stick, and only in a run.
    if (!EndFile() || !m_run) return;
    auto* file = new cBookmarksFile(*m_run);
    file->SetSize(static_cast<int64_t>(m_written));
    items.Add(file);
}

void cBookmarksLoader::WriteFolder(const std::u16string& folder, int depth) {
    if (depth > kMaxBookmarkDepth) return;
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) return;
    do {
        std::u16string name = search.GetFileName();
        std::u16string full = JoinPath({folder, name});
        if (search.IsFolder())
            WriteFolder(full, depth + 1);
        else if (IsShortcutName(name) && search.IsRegularFile())  // a FIFO would never answer
            WriteBookmark(name, full);
    } while (search.NextAny());
}

void cBookmarksLoader::WriteBookmark(const std::u16string& name, const std::u16string& path) {
    std::u16string url = platform::IniGetString(NativePath(path), u"InternetShortcut", u"URL", u"");
    if (url.size() > kMaxUrl) url.resize(kMaxUrl);
    WriteBookmarkLine(CutAtShortcut(name), url);
}

void cBookmarksLoader::WriteBookmarkLine(std::u16string_view title, std::u16string_view url) {
    if (m_fd < 0 && !m_planning) return;
    // Escaped, so that a quote in a URL or a "<" in a title cannot end the tag early and hide
    // every bookmark after it from the PSP's browser.
    std::u16string line = u"\t<DT><A HREF=\"";
    line += EscapeBookmarkText(url);
    line += u"\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\" LAST_CHARSET=\"UTF-8\">";
    line += EscapeBookmarkText(title);
    line += u"</A>\n";
    std::string bytes = platform::ToUtf8(line);
    Write(bytes.data(), bytes.size());
}

void cBookmarksLoader::Write(const char* bytes, size_t size) {
    if (m_planning) {
        m_planned.append(bytes, size);
        m_written = static_cast<uint32_t>(m_planned.size());
        return;
    }
    if (m_fd < 0 || m_error) return;
    platform::iFiles& files = platform::Files();
    while (size > 0) {
        ssize_t n = files.Write(m_fd, bytes, size);
        if (n == -EINTR) continue;
        if (n <= 0) {
            m_error = n < 0 ? static_cast<int>(-n) : EIO;
            return;
        }
        m_written += static_cast<uint32_t>(n);
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void cBookmarksLoader::BeginFile() {
    m_written = 0;
    m_error = 0;
    CloseFile();
    m_planning = m_run && m_run->IsPlanning();
    m_planned.clear();
    if (m_planning) {
        Write(kHeader, sizeof kHeader - 1);
        return;
    }
    std::u16string path = CopyPath();
    // The program's own folder below the documents: made when missing, so that the first
    // sync on a new computer already writes the file.
    CreateFolderChain(path.c_str());
    int fd = platform::Files().Open(NativePath(PartCopyPath()), platform::kOpenWrite | platform::kOpenCreate |
                                                                    platform::kOpenTruncate |
                                                                    platform::kOpenNoFollow);
    if (fd < 0) {
        CopyFailed(u"Could not create bookmarks.html - ", path, -fd);
        return;
    }
    m_fd = fd;
    Write(kHeader, sizeof kHeader - 1);
}

bool cBookmarksLoader::EndFile() {
    if (m_planning) {
        Write(kFooter, sizeof kFooter - 1);
        return true;
    }
    if (m_fd < 0) return false;
    Write(kFooter, sizeof kFooter - 1);
    int closed = CloseFile();
    if (!m_error) m_error = closed;
    const std::u16string part = PartCopyPath(), path = CopyPath();
    // The same bookmarks as last time keep the file (and its time) as it is, so the stick's
    // copy counts as current and is not written again at every sync.
    if (!m_error && SameContents(part, path)) {
        RemoveFile(part);
        return true;
    }
    if (!m_error && !RenamePath(part, path)) m_error = errno ? errno : EIO;
    if (m_error) {
        CopyFailed(u"Could not write bookmarks.html - ", path, m_error);
        RemoveFile(part);
        return false;
    }
    return true;
}

int cBookmarksLoader::CloseFile() {
    if (m_fd < 0) return 0;
    int rc = platform::Files().Close(m_fd);
    m_fd = -1;
    return rc;
}

void cBookmarksLoader::SaveChosenGroups(cLinkList& list) {
    cConfig* config = cConfig::Instance();
    config->ClearSection(kSectionBookmarks);
    int index = 0;
    for (auto* group : Each<cBookmarksGroup>(list))
        if (group->m_name.Length() != 0)
            settings::kBookmark.Set(index++, std::u16string(group->m_name.View()));
}

void cBookmarksLoader::LoadChosenGroups(cLinkList& list) {
    for (int index = 0;; ++index) {
        std::u16string name = settings::kBookmark.Get(index);
        if (name.empty()) break;
        list.Add(new cBookmarksGroup(name.c_str(), 0, true));
    }
}

bool cBookmarksLoader::IsChosenGroup(cLinkList& chosen, const char16_t* name) {
    if (!name) return false;
    std::u16string_view wanted(name);
    for (auto* group : Each<cBookmarksGroup>(chosen))
        if (group->m_name.View() == wanted) return true;
    return false;
}

}  // namespace media

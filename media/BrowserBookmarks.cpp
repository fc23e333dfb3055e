#include "media/BrowserBookmarks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/FileSystem.h"
#include "media/Database.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"

using namespace core;

namespace media {

namespace {

std::u16string_view SourceToken(eBookmarkSource source) {
    switch (source) {
        case eBookmarkSource::kFirefox:
            return u"firefox";
        case eBookmarkSource::kChromium:
            return u"chromium";
        case eBookmarkSource::kChrome:
            return u"chrome";
        case eBookmarkSource::kFavorites:
            break;
    }
    return u"";
}

std::u16string_view RootToken(eBrowserRoot root) {
    switch (root) {
        case eBrowserRoot::kMenu:
            return u"menu";
        case eBrowserRoot::kToolbar:
            return u"toolbar";
        case eBrowserRoot::kOther:
            return u"other";
        case eBrowserRoot::kMobile:
            return u"mobile";
    }
    return u"";
}

std::string ErrorText(int error) {
    if (error == ENOENT || error == ENOTDIR) return "not found";
    if (error == EFBIG) return "too large";
    return std::strerror(error);
}

// Gathers the links of one browser, within the caps on their number, length and depth.
class cLinkGatherer {
public:
    void Add(std::vector<cBrowserLink>& links, std::u16string title, std::u16string url) {
        if (m_count >= kMaxBrowserLinks) return;
        if (url.empty() || url.size() > kMaxBrowserUrl || IsExcludedUrl(url)) return;
        if (title.empty()) title = url;
        if (title.size() > kMaxBrowserTitle) {
            size_t cut = kMaxBrowserTitle;
            if (title[cut - 1] >= 0xD800 && title[cut - 1] <= 0xDBFF) --cut;  // not half a pair
            title.resize(cut);
        }
        links.push_back({std::move(title), std::move(url)});
        ++m_count;
    }

private:
    size_t m_count = 0;
};

// --- Firefox ---------------------------------------------------------------------------------

struct cPlacesNode {
    int64_t id = 0, parent = 0, position = 0;
    int64_t type = 0;  // 1 bookmark, 2 folder, 3 separator
    std::u16string title, url, placeTitle;
    std::string guid;
};

constexpr int64_t kPlacesBookmark = 1;
constexpr int64_t kPlacesFolder = 2;

class cPlacesTree {
public:
    explicit cPlacesTree(std::vector<cPlacesNode> nodes) : m_nodes(std::move(nodes)) {
        for (size_t i = 0; i < m_nodes.size(); ++i) m_children[m_nodes[i].parent].push_back(i);
        for (auto& [parent, list] : m_children)
            std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
                return m_nodes[a].position != m_nodes[b].position ? m_nodes[a].position < m_nodes[b].position
                                                                  : m_nodes[a].id < m_nodes[b].id;
            });
    }

    void Collect(std::vector<cBrowserCollection>& out) {
        static constexpr struct {
            const char* guid;
            eBrowserRoot root;
        } kRoots[] = {{"menu________", eBrowserRoot::kMenu},
                      {"toolbar_____", eBrowserRoot::kToolbar},
                      {"unfiled_____", eBrowserRoot::kOther},
                      {"mobile______", eBrowserRoot::kMobile}};
        for (const auto& r : kRoots) {
            auto root = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const cPlacesNode& n) {
                return n.guid == r.guid && n.type == kPlacesFolder;
            });
            if (root == m_nodes.end()) continue;
            cBrowserCollection loose;
            loose.root = r.root;
            loose.loose = true;
            std::vector<cBrowserCollection> folders;
            for (size_t child : Children(root->id)) {
                const cPlacesNode& node = m_nodes[child];
                if (node.type == kPlacesBookmark) {
                    AddLink(loose.links, node);
                } else if (node.type == kPlacesFolder) {
                    cBrowserCollection folder;
                    folder.root = r.root;
                    folder.title = node.title;
                    Walk(node.id, 1, folder.links);
                    folders.push_back(std::move(folder));
                }
            }
            if (!loose.links.empty()) out.push_back(std::move(loose));
            for (auto& folder : folders) out.push_back(std::move(folder));
        }
    }

private:
    const std::vector<size_t>& Children(int64_t id) {
        static const std::vector<size_t> kNone;
        auto it = m_children.find(id);
        return it == m_children.end() ? kNone : it->second;
    }
    // Depth first, as the browser shows the folder; separators and queries are no links.
    void Walk(int64_t folder, int depth, std::vector<cBrowserLink>& links) {
        // A damaged table can give one id to several folders, so that the same folders are
        // met again and again below each other: the walk ends after as many folders as rows.
        if (depth > kMaxBrowserFolderDepth || ++m_walked > m_nodes.size()) return;
        for (size_t child : Children(folder)) {
            const cPlacesNode& node = m_nodes[child];
            if (node.type == kPlacesBookmark)
                AddLink(links, node);
            else if (node.type == kPlacesFolder && node.id != folder)
                Walk(node.id, depth + 1, links);
        }
    }
    void AddLink(std::vector<cBrowserLink>& links, const cPlacesNode& node) {
        m_links.Add(links, node.title.empty() ? node.placeTitle : node.title, node.url);
    }

    std::vector<cPlacesNode> m_nodes;
    std::unordered_map<int64_t, std::vector<size_t>> m_children;
    cLinkGatherer m_links;
    size_t m_walked = 0;
};

bool ReadPlacesDatabase(const std::string& path, std::vector<cBrowserCollection>& out, std::string& error) {
    cDatabase db;
    if (!db.Open(path)) {
        error = db.Error();
        return false;
    }
    cQuery query = db.Prepare(
        "SELECT b.id, b.type, b.parent, b.position, b.title, b.guid, p.url, p.title "
        "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk");
    if (!query.IsValid()) {
        error = db.Error();
        return false;
    }
    std::vector<cPlacesNode> nodes;
    // Folders, separators and links together: far more rows than links kept means damage.
    constexpr size_t kMaxRows = 4 * kMaxBrowserLinks;
    for (;;) {
        cQuery::eStep step = query.Step();
        if (step == cQuery::kDone) break;
        if (step == cQuery::kError) {
            error = db.Error();
            return false;
        }
        if (nodes.size() >= kMaxRows) break;
        cPlacesNode node;
        node.id = query.Integer(0);
        node.type = query.Integer(1);
        node.parent = query.Integer(2);
        node.position = query.Integer(3);
        node.title = platform::FromUtf8(query.Bytes(4));
        node.guid = std::string(query.Bytes(5));
        node.url = platform::FromUtf8(query.Bytes(6));
        node.placeTitle = platform::FromUtf8(query.Bytes(7));
        nodes.push_back(std::move(node));
    }
    cPlacesTree(std::move(nodes)).Collect(out);
    return true;
}

bool SameFile(const platform::cFileStat& a, const platform::cFileStat& b) {
    return a.size == b.size && a.mtimeSeconds == b.mtimeSeconds && a.mtimeNanoseconds == b.mtimeNanoseconds;
}

// --- Chromium --------------------------------------------------------------------------------

using cJson = nlohmann::json;

std::u16string JsonText(const cJson& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_string()) return {};
    return platform::FromUtf8(it->get_ref<const std::string&>());
}

const cJson* JsonChildren(const cJson& node) {
    auto it = node.find("children");
    return it != node.end() && it->is_array() ? &*it : nullptr;
}

bool IsJsonType(const cJson& node, const char* type) {
    auto it = node.find("type");
    return it != node.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

void WalkChromium(const cJson& folder, int depth, cLinkGatherer& gatherer, std::vector<cBrowserLink>& links) {
    if (depth > kMaxBrowserFolderDepth) return;
    const cJson* children = JsonChildren(folder);
    if (!children) return;
    for (const cJson& child : *children) {
        if (!child.is_object()) continue;
        if (IsJsonType(child, "url"))
            gatherer.Add(links, JsonText(child, "name"), JsonText(child, "url"));
        else if (IsJsonType(child, "folder"))
            WalkChromium(child, depth + 1, gatherer, links);
    }
}

}  // namespace

std::u16string CollectionKey(eBookmarkSource source, const cBrowserCollection& collection) {
    std::u16string key(SourceToken(source));
    key += u'/';
    key += RootToken(collection.root);
    if (!collection.loose) {
        key += u'/';
        // The settings file keeps a value on one line: a title's line breaks are stored as blanks,
        // and so they must be here for the stored name to find its folder again.
        for (char16_t c : collection.title) key += c < u' ' ? u' ' : c;
    }
    return key;
}

eBookmarkSource SourceOfKey(std::u16string_view key) {
    size_t slash = key.find(u'/');
    if (slash == std::u16string_view::npos) return eBookmarkSource::kFavorites;
    for (eBookmarkSource source : kBrowserSources)
        if (key.substr(0, slash) == SourceToken(source)) return source;
    return eBookmarkSource::kFavorites;  // no folder name holds a "/": this one names nothing
}

bool IsExcludedUrl(std::u16string_view url) {
    // Browsers skip leading blanks and controls and drop tabs and line breaks anywhere in a URL,
    // so "  Java\tScript:" is a script all the same.
    std::u16string scheme;
    for (char16_t c : url) {
        if (c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (scheme.empty() && c <= u' ') continue;
        if (c == u':') {
            for (std::u16string_view bad : {u"javascript", u"data", u"place"})
                if (scheme == bad) return true;
            return false;
        }
        if (scheme.size() >= 16) return false;
        scheme += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    return false;
}

std::u16string FirefoxProfileFolder() {
    const std::u16string base = JoinPath({platform::HomeFolder(), u".mozilla", u"firefox"});
    const std::string profiles = NativePath(JoinPath({base, u"profiles.ini"}));
    const std::string installs = NativePath(JoinPath({base, u"installs.ini"}));
    // IsRelative says no more than the path itself: one without a leading "/" can only mean a
    // folder below profiles.ini.
    auto resolve = [&](const std::u16string& path) -> std::u16string {
        if (path.empty()) return {};
        std::u16string folder = path.front() != u'/' ? JoinPath({base, path}) : path;
        return IsFolder(folder) ? folder : std::u16string();
    };
    auto startsWith = [](const std::u16string& name, std::u16string_view prefix) {
        return name.size() >= prefix.size() && platform::IniNamesEqual(name.substr(0, prefix.size()), prefix);
    };
    // Firefox keeps one default profile per installation; the first one named that exists wins.
    for (const std::u16string& section : platform::IniSectionNames(installs)) {
        std::u16string found = resolve(platform::IniGetString(installs, section, u"Default", u""));
        if (!found.empty()) return found;
    }
    std::vector<std::u16string> sections = platform::IniSectionNames(profiles);
    for (const std::u16string& section : sections) {
        if (!startsWith(section, u"Install")) continue;
        std::u16string found = resolve(platform::IniGetString(profiles, section, u"Default", u""));
        if (!found.empty()) return found;
    }
    std::vector<std::u16string> all;
    for (const std::u16string& section : sections) {
        if (!startsWith(section, u"Profile")) continue;
        std::u16string found = resolve(platform::IniGetString(profiles, section, u"Path", u""));
        if (found.empty()) continue;
        if (platform::IniGetInt(profiles, section, u"Default", 0) == 1) return found;
        all.push_back(found);
    }
    return all.size() == 1 ? all.front() : std::u16string();
}

std::u16string ChromiumBookmarksPath(eBookmarkSource source) {
    const char16_t* folder = source == eBookmarkSource::kChrome ? u"google-chrome" : u"chromium";
    return JoinPath({platform::AppDataFolder(), folder, u"Default", u"Bookmarks"});
}

bool ReadFirefoxPlaces(const std::string& path, std::vector<cBrowserCollection>& out, std::string& error) {
    platform::cTempFolder temp;
    std::string copy;
    const std::string wal = path + "-wal";
    // The -wal first: should Firefox fold it into the database meanwhile, the later copy of the
    // database holds what it had. A database that changed during its copy is copied again.
    for (int attempt = 0;; ++attempt) {
        if (int rc = temp.Make("corvane-places")) {
            error = "no temporary folder: " + ErrorText(rc);
            return false;
        }
        copy = temp.Path() + "/places.sqlite";
        platform::cFileStat before{}, after{};
        int rc = platform::CopyPlainFile(wal, copy + "-wal", kMaxPlacesFile);
        if (rc != 0 && rc != ENOENT) {
            error = "places.sqlite-wal: " + ErrorText(rc);
            return false;
        }
        bool stated = platform::StatPath(path, before);
        if (int copied = platform::CopyPlainFile(path, copy, kMaxPlacesFile)) {
            error = "places.sqlite: " + ErrorText(copied);
            return false;
        }
        if (!stated || !platform::StatPath(path, after) || SameFile(before, after) || attempt == 2) break;
    }
    return ReadPlacesDatabase(copy, out, error);
}

bool ParseChromiumBookmarks(std::string_view json, std::vector<cBrowserCollection>& out, std::string& error) {
    try {
        // Containers nested deeper than the cap are dropped as the parser meets them, so the tree
        // built (and later freed) stays shallow whatever the file holds.
        cJson doc = cJson::parse(
            json.begin(), json.end(),
            [](int depth, cJson::parse_event_t, cJson&) { return depth <= kMaxJsonDepth; }, false);
        if (doc.is_discarded() || !doc.is_object()) {
            error = "not a bookmarks file";
            return false;
        }
        auto roots = doc.find("roots");
        if (roots == doc.end() || !roots->is_object()) {
            error = "no bookmark roots";
            return false;
        }
        static constexpr struct {
            const char* key;
            eBrowserRoot root;
        } kRoots[] = {{"bookmark_bar", eBrowserRoot::kToolbar},
                      {"other", eBrowserRoot::kOther},
                      {"synced", eBrowserRoot::kMobile}};
        cLinkGatherer gatherer;
        for (const auto& r : kRoots) {
            auto root = roots->find(r.key);
            if (root == roots->end() || !root->is_object()) continue;
            const cJson* children = JsonChildren(*root);
            if (!children) continue;
            cBrowserCollection loose;
            loose.root = r.root;
            loose.loose = true;
            std::vector<cBrowserCollection> folders;
            for (const cJson& child : *children) {
                if (!child.is_object()) continue;
                if (IsJsonType(child, "url")) {
                    gatherer.Add(loose.links, JsonText(child, "name"), JsonText(child, "url"));
                } else if (IsJsonType(child, "folder")) {
                    cBrowserCollection folder;
                    folder.root = r.root;
                    folder.title = JsonText(child, "name");
                    WalkChromium(child, 1, gatherer, folder.links);
                    folders.push_back(std::move(folder));
                }
            }
            if (!loose.links.empty()) out.push_back(std::move(loose));
            for (auto& folder : folders) out.push_back(std::move(folder));
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unreadable";
    }
    return false;
}

bool ReadChromiumBookmarks(const std::string& path, std::vector<cBrowserCollection>& out,
                           std::string& error) {
    std::string bytes;
    if (int rc = platform::ReadWholeFile(path, bytes, kMaxChromiumFile)) {
        error = ErrorText(rc);
        return false;
    }
    return ParseChromiumBookmarks(bytes, out, error);
}

cBrowserSource ReadBrowserSource(eBookmarkSource source) {
    cBrowserSource result;
    result.source = source;
    if (source == eBookmarkSource::kFirefox) {
        std::u16string profile = FirefoxProfileFolder();
        if (profile.empty()) {
            result.error = "no profile found";
            return result;
        }
        result.read = ReadFirefoxPlaces(NativePath(JoinPath({profile, u"places.sqlite"})), result.collections,
                                        result.error);
    } else if (source != eBookmarkSource::kFavorites) {
        result.read = ReadChromiumBookmarks(NativePath(ChromiumBookmarksPath(source)), result.collections,
                                            result.error);
    }
    if (!result.read) result.collections.clear();
    return result;
}

}  // namespace media

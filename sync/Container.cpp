/*
 * Keeps the paths, name and source time of one file to be copied, working out the name and the
 * time only when first asked for, and sets up the bookmarks file as such an item.
 */
#include "sync/Container.h"

#include "core/FileSystem.h"
#include "sync/SyncRun.h"

namespace syncing {

const char16_t* iContainer::GetName() {
    // An empty name means not worked out yet. "X/PSP/a.mp3" gives "a.mp3"; a destination without a
    // slash leaves the name empty.
    if (m_name.Length() == 0) {
        // Asked through the virtual getter, so a class that builds its path on request is served
        // too.
        const char16_t* destination = GetDestination();
        if (destination) {
            std::u16string_view path(destination);
            size_t slash = path.rfind(u'/');
            if (slash != std::u16string_view::npos) m_name.Set(path.substr(slash + 1));
        }
    }
    return m_name.TextOrEmpty();
}

const char16_t* iContainer::GetSource() {
    return m_source.Text();
}
void iContainer::SetSource(const char16_t* text) {
    m_source.Set(text);
}
const char16_t* iContainer::GetDestination() {
    return m_destination.Text();
}
void iContainer::SetDestination(const char16_t* text) {
    m_destination.Set(text);
    m_name.Free();  // worked out again from the new destination
}

int64_t iContainer::GetSourceTime() {
    // The flag keeps a missing or unreadable source from being looked up again on each call; the
    // time then stays kUnknownTime.
    if (m_sourceTime == kUnknownTime && !m_sourceTimeLooked) {
        m_sourceTimeLooked = true;
        const char16_t* source = GetSource();
        core::cPathInfo info;
        if (source && *source && core::GetPathInfo(source, info, true) && info.IsFile()) {
            int64_t seconds = 0, nanoseconds = 0;
            info.mtime.ToUnix(seconds, nanoseconds);
            m_sourceTime = seconds * 1'000'000'000 + nanoseconds;
        }
    }
    return m_sourceTime;
}

cBookmarksFile::cBookmarksFile(const cSyncRun& run) {
    SetRun(&run);
    SetSource(core::JoinPath({run.Settings().docsFolder, u"Corvane", u"bookmarks.html"}).c_str());
    std::u16string root = run.GetDrive();
    SetDestination(core::JoinPath({root, u"PSP", u"SYSTEM", u"BROWSER", u"bookmarks.html"}).c_str());
}

}  // namespace syncing

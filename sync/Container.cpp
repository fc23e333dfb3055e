#include "sync/Container.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "sync/SyncManager.h"

const char16_t* iContainer::GetName() {
    if (m_name.Length() == 0) {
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
}

cBookmarksFile::cBookmarksFile() {
    std::u16string docs = core::cConfig::Instance()->DocsFolderCopy();
    SetSource(core::JoinPath({docs, u"Corvane", u"bookmarks.html"}).c_str());
    std::u16string root = cSyncManager::Instance()->GetDrive();
    SetDestination(core::JoinPath({root, u"PSP", u"SYSTEM", u"BROWSER", u"bookmarks.html"}).c_str());
}

/*
 * Keeps the source and destination paths of the files a sync copies, at a low cost in memory. The
 * base container stores whole paths and works out the name and source time on request. A dropbox
 * item instead refers to names in its shared folder, gives its paths as two pieces, and joins them
 * only when a whole path is asked for. A path that was set takes precedence over the folder's, and
 * the bookmarks file sets both of its paths when made.
 */
#include "sync/Container.h"

#include <cstdint>

#include "core/FileSystem.h"
#include "sync/SyncRun.h"

namespace syncing {

// One allocation holds the length, the text and a closing zero: "abc" takes 2 + 3 + 1 = 6 units,
// and m_text points at the third.
const char16_t* cPathText::Set(std::u16string_view text) {
    // Before freeing: text may be this one's own.
    char16_t* block = new char16_t[kLengthUnits + text.size() + 1];
    const uint32_t length = static_cast<uint32_t>(text.size());
    std::memcpy(block, &length, sizeof length);
    text.copy(block + kLengthUnits, text.size());
    block[kLengthUnits + text.size()] = 0;
    // Only now may the old block go: the copy is finished, and had the allocation thrown, the old
    // text would still be in place.
    Free();
    m_text = block + kLengthUnits;
    return m_text;
}

const char16_t* cPathText::Set(const char16_t* text) {
    if (!text) {
        Free();
        return nullptr;
    }
    return Set(std::u16string_view(text));
}

// The allocation starts kLengthUnits before m_text, so that address, not m_text, must be deleted.
void cPathText::Free() {
    if (m_text) delete[](m_text - kLengthUnits);
    m_text = nullptr;
}

namespace {

// The text a Get operation gave: most give their own stored text, whose length is known.
cPathPieces Whole(const char16_t* text, const cPathText& stored) {
    if (!text) return {};
    // The same pointer means the stored length can be used; any other text is measured up to its
    // closing zero.
    if (text == stored.Text()) return {stored.View(), {}};
    return {text, {}};
}

}  // namespace

cPathPieces iContainer::SourcePieces() {
    return Whole(GetSource(), m_source);
}

cPathPieces iContainer::DestinationPieces() {
    return Whole(GetDestination(), m_destination);
}

// "ms/PSP/a.mp3" gives "a.mp3". A destination that is null or has no "/" gives the empty text.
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
    m_name.Free();  // worked out again from the new destination
}

int64_t iContainer::GetSourceTime() {
    if (m_sourceTime == kUnknownTime && !m_sourceTimeLooked) {
        // Set before the lookup, so a missing file is looked for once and not on each call.
        m_sourceTimeLooked = true;
        const char16_t* source = GetSource();
        core::cPathInfo info;
        if (source && *source && core::GetPathInfo(source, info, true) && info.IsFile()) {
            int64_t seconds = 0, nanoseconds = 0;
            info.mtime.ToUnix(seconds, nanoseconds);
            // For example, 2 seconds and 5 nanoseconds become 2,000,000,005.
            m_sourceTime = seconds * 1'000'000'000 + nanoseconds;
        }
    }
    return m_sourceTime;
}

// The folder must not be null here. With 10 units already in names, "a:b" and "a_b" give start 10
// and both lengths 3, and names grows to 16.
cDropItem::cDropItem(cDropFolder* folder, std::u16string_view name, std::u16string_view stickName)
    : m_folder(folder) {
    // The lengths are kept in one byte each, so longer names are cut to 255 units.
    name = name.substr(0, UINT8_MAX);
    stickName = stickName.substr(0, UINT8_MAX);
    m_nameStart = static_cast<uint32_t>(m_folder->names.size());
    m_nameLength = static_cast<uint8_t>(name.size());
    m_folder->names.append(name);
    if (stickName != name) {
        m_stickNameLength = static_cast<uint8_t>(stickName.size());
        m_folder->names.append(stickName);
    }
}

// The view is made afresh each time because adding another item may move the folder's names; do
// not hold it across that.
std::u16string_view cDropItem::Name() const {
    return std::u16string_view(m_folder->names).substr(m_nameStart, m_nameLength);
}

std::u16string_view cDropItem::StickFileName() const {
    if (m_stickNameLength == 0) return Name();  // a stick name is never empty: the same name
    return std::u16string_view(m_folder->names).substr(m_nameStart + m_nameLength, m_stickNameLength);
}

// Joins only when no path is stored and there is a folder, exactly when SourcePieces reads the
// folder; in the other cases SourcePieces calls back here. The two conditions must stay opposites,
// or the calls would never end.
const char16_t* cDropItem::GetSource() {
    if (!m_source.Text() && m_folder) m_source.Set(SourcePieces().Joined());
    return m_source.Text();
}

const char16_t* cDropItem::GetDestination() {
    if (!m_destination.Text() && m_folder) m_destination.Set(DestinationPieces().Joined());
    return m_destination.Text();
}

cPathPieces cDropItem::SourcePieces() {
    if (m_source.Text() || !m_folder) return iContainer::SourcePieces();
    return {m_folder->source, Name()};
}

cPathPieces cDropItem::DestinationPieces() {
    if (m_destination.Text() || !m_folder) return iContainer::DestinationPieces();
    return {m_folder->destination, StickFileName()};
}

// Both paths are built and copied now, from the settings and drive the run has at this moment.
cBookmarksFile::cBookmarksFile(const cSyncRun& run) {
    SetRun(&run);
    SetSource(core::JoinPath({run.Settings().docsFolder, u"Corvane", u"bookmarks.html"}).c_str());
    std::u16string root = run.GetDrive();
    SetDestination(core::JoinPath({root, u"PSP", u"SYSTEM", u"BROWSER", u"bookmarks.html"}).c_str());
}

}  // namespace syncing

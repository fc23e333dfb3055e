// Sync items: one file that a sync copies from the computer to the stick.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/LinkList.h"
#include "core/String.h"

namespace syncing {

class cSyncRun;

// An owned UTF-16 text of one pointer, for the paths of items a large sync holds by the
// hundred thousand (a cString carries a list link and a length besides). The length is kept
// in the allocation, just before the text, where a comparison reads it with the text.
class cPathText {
public:
    cPathText() = default;
    ~cPathText() { Free(); }
    cPathText(const cPathText&) = delete;
    cPathText& operator=(const cPathText&) = delete;

    // Null for none (also after Set(nullptr)); an empty text is kept as the empty text.
    const char16_t* Text() const { return m_text; }
    const char16_t* TextOrEmpty() const { return m_text ? m_text : u""; }
    std::u16string_view View() const {
        return m_text ? std::u16string_view(m_text, Length()) : std::u16string_view();
    }
    size_t Length() const {
        if (!m_text) return 0;
        uint32_t length;
        std::memcpy(&length, m_text - kLengthUnits, sizeof length);
        return length;
    }
    const char16_t* Set(std::u16string_view text);
    const char16_t* Set(const char16_t* text);
    void Free();

private:
    static constexpr size_t kLengthUnits = sizeof(uint32_t) / sizeof(char16_t);
    char16_t* m_text = nullptr;  // kLengthUnits after the start of its allocation
};

// A path as at most two texts that make it when joined: the folder up to its last "/" and the
// name (which holds no "/"), or the whole path and nothing. The index hashes and compares an
// item's paths in this form, so an item that keeps its folder once for many files never builds
// its whole path.
struct cPathPieces {
    std::u16string_view head;
    std::u16string_view tail;

    bool Empty() const { return head.empty() && tail.empty(); }
    size_t Size() const { return head.size() + tail.size(); }
    char16_t operator[](size_t i) const { return i < head.size() ? head[i] : tail[i - head.size()]; }
    bool Equals(std::u16string_view path) const {
        return path.size() == Size() && path.substr(0, head.size()) == head &&
               path.substr(head.size()) == tail;
    }
    std::u16string Joined() const {
        std::u16string path(head);
        path.append(tail);
        return path;
    }
};

class iContainer : public core::iLinkable {
public:
    iContainer() = default;
    ~iContainer() override = default;

    // The text after the destination's last "/", worked out once on first request.
    virtual const char16_t* GetName();
    // Null when never set.
    virtual const char16_t* GetSource();
    virtual void SetSource(const char16_t* text);
    virtual const char16_t* GetDestination();
    virtual void SetDestination(const char16_t* text);
    // The same paths as pieces (see cPathPieces); empty pieces for a null or empty path. By
    // default the whole text of GetSource and GetDestination.
    virtual cPathPieces SourcePieces();
    virtual cPathPieces DestinationPieces();
    // Bytes; files of 2 GiB and more keep their whole size.
    virtual void SetSize(int64_t size) { m_size = size < 0 ? 0 : size; }
    virtual int64_t GetSize() { return m_size; }
    // The source's modification time in nanoseconds since 1970, or kUnknownTime. Unless it was
    // set, it is looked up once from the source file.
    static constexpr int64_t kUnknownTime = INT64_MIN;
    virtual void SetSourceTime(int64_t unixNanoseconds) { m_sourceTime = unixNanoseconds; }
    virtual int64_t GetSourceTime();
    virtual void SetNeedsCopy(bool needsCopy) { m_needsCopy = needsCopy; }
    virtual bool NeedsCopy() { return m_needsCopy; }
    // The run whose stick and settings an item that builds its paths on request uses; it must
    // outlive the item. Without one such an item builds them for no stick and the defaults.
    void SetRun(const cSyncRun* run) { m_run = run; }

protected:
    const cSyncRun* m_run = nullptr;
    cPathText m_name;
    cPathText m_source;
    cPathText m_destination;
    int64_t m_size = 0;
    int64_t m_sourceTime = kUnknownTime;
    bool m_sourceTimeLooked = false;
    bool m_needsCopy = true;
};

// The folder that many dropbox files share: its path on the computer and on the stick, each
// with a "/" at its end, and the names of its files one after the other.
struct cDropFolder {
    std::u16string source;
    std::u16string destination;
    std::u16string names;
};

// A file of a dropbox folder, copied as it is. Made with its folder, it keeps only where its
// names lie in the folder's names (a dropbox of 100,000 files would otherwise hold 200,000
// whole paths); its whole paths are built when they are first asked for. Set paths replace them.
class cDropItem : public iContainer {
public:
    cDropItem() = default;
    // The file named name in folder, named stickName on the stick; both names are appended
    // to the folder's names. The folder must outlive the item (the module that makes both
    // keeps its folders until its items are gone). A name has at most 255 UTF-16 units, as a
    // file name on Linux has at most 255 bytes and a stick name is cut to as many.
    cDropItem(cDropFolder* folder, std::u16string_view name, std::u16string_view stickName);

    const char16_t* GetSource() override;
    const char16_t* GetDestination() override;
    cPathPieces SourcePieces() override;
    cPathPieces DestinationPieces() override;

private:
    std::u16string_view Name() const;
    std::u16string_view StickFileName() const;

    // The small fields first: they fit in the space the base leaves after its last field.
    uint8_t m_nameLength = 0;
    uint8_t m_stickNameLength = 0;  // the stick name follows the name in the folder's names
    uint32_t m_nameStart = 0;
    cDropFolder* m_folder = nullptr;
};

// The browser's bookmarks file: written in the run's documents folder, copied to the run's stick.
class cBookmarksFile : public iContainer {
public:
    explicit cBookmarksFile(const cSyncRun& run);
};

}  // namespace syncing

// Sync items: one file that a sync copies from the computer to the stick.
#pragma once

#include <cstdint>

#include "core/LinkList.h"
#include "core/String.h"

namespace syncing {

class cSyncRun;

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
    core::cString m_name;
    core::cString m_source;
    core::cString m_destination;
    int64_t m_size = 0;
    int64_t m_sourceTime = kUnknownTime;
    bool m_sourceTimeLooked = false;
    bool m_needsCopy = true;
};

// A file of a dropbox folder, copied as it is.
class cDropItem : public iContainer {};

// The browser's bookmarks file: written in the run's documents folder, copied to the run's stick.
class cBookmarksFile : public iContainer {
public:
    explicit cBookmarksFile(const cSyncRun& run);
};

}  // namespace syncing

// The reader of PARAM.SFO, the PSP's table of named values that describes a game save.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/String.h"

namespace media {

class cParamSfo {
public:
    // Reads the four texts of the file at path. True when the file was read and is a
    // PARAM.SFO, whatever keys it holds; the texts of keys that are found are replaced, the
    // others keep what they held. Offsets, lengths and counts are never trusted: an entry whose
    // key or value lies outside the file is skipped, and the rest of the file is still read.
    bool Read(const char16_t* path);
    // The same over bytes already in memory (the buffer is modified: each value is cut at its
    // stated length in place).
    bool ReadBytes(uint8_t* bytes, size_t size);

    const char16_t* GetTitle() const { return m_title.TextOrEmpty(); }
    const char16_t* GetSaveTitle() const { return m_saveTitle.TextOrEmpty(); }
    const char16_t* GetSaveDirectory() const { return m_saveDirectory.TextOrEmpty(); }
    const char16_t* GetSaveDetail() const { return m_saveDetail.TextOrEmpty(); }

private:
    core::cString m_title;
    core::cString m_saveTitle;
    core::cString m_saveDirectory;
    core::cString m_saveDetail;
};

// The largest PARAM.SFO that is read: a real one is a few kilobytes, so anything far bigger is
// not one and is refused rather than loaded whole.
inline constexpr uint32_t kParamSfoMaxSize = 1u << 20;

}  // namespace media

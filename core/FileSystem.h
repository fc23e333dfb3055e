// Path and folder operations over native paths ("/" separates), used instead of calling the
// file system directly. They report failure only through their results.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextBuffer.h"
#include "platform/Files.h"

namespace core {

// Capacity of the path buffers. Linux paths may be longer than Windows' 260 characters; a
// path that does not fit is cut off by the buffer, never written past it.
inline constexpr uint32_t kMaxPath = 1024;

enum eFindFilter { FindAny = 0, FindFiles = 1, FindFolders = 2 };

// Modification time as 100-nanosecond ticks since 1601-01-01 UTC, in two 32-bit halves.
struct cFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
    uint64_t Ticks() const { return (static_cast<uint64_t>(high) << 32) | low; }
    static cFileTime FromUnix(int64_t seconds, int64_t nanoseconds);
    // Seconds and nanoseconds since 1970.
    void ToUnix(int64_t& seconds, int64_t& nanoseconds) const;
    bool operator==(const cFileTime&) const = default;
};

class cFileSearch {
public:
    cFileSearch();
    ~cFileSearch();
    cFileSearch(const cFileSearch&) = delete;
    cFileSearch& operator=(const cFileSearch&) = delete;

    // Starts a listing. With addWildcard, path is a folder and every entry of it is listed: a
    // "*" or "?" in its name is that character. Without, the last part of path is a pattern
    // that may hold the wildcards * and ?, matched without regard to letter case. Folders
    // include links to folders (IsLink tells them apart). With statsNow every entry's size and
    // time are taken with the listing, at a fraction of the cost of asking for each in turn:
    // for a walk that looks at every file.
    bool First(const char16_t* path, eFindFilter filter, bool addWildcard, bool statsNow = false);
    bool NextAny();
    bool NextFile();
    bool NextFolder();
    void Close();

    // The names of the entry the search stands on and of those after it that are folders
    // themselves (not links to folders), in the order the search gives them; without the
    // pattern's and the dot entries' test, which a listing with addWildcard has none of.
    std::vector<std::u16string> FolderNamesAhead() const;

    bool IsFolder() const;
    // The entry itself is a symbolic link (IsFolder then says what it points to).
    bool IsLink() const;
    // A regular file, or a link to one; never a FIFO, a socket or a device.
    bool IsRegularFile() const;
    bool IsDotEntry() const;
    const char16_t* GetFileName() const;
    // Low 32 bits of the size; the high 32 bits go to high when given.
    uint32_t GetFileSize(uint32_t* high = nullptr) const;
    uint64_t GetFileSize64() const;
    cFileTime GetLastWriteTime() const;
    bool LastWriteTimeEquals(const cFileTime& time) const;

private:
    struct cState;
    bool Advance();
    bool Passes(eFindFilter filter) const;
    std::unique_ptr<cState> m_state;
};

// What one path is, as lstat (or stat, following links) sees it.
struct cPathInfo {
    platform::eFileType type = platform::eFileType::kNone;
    uint64_t size = 0;
    cFileTime mtime;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool Exists() const { return type != platform::eFileType::kNone; }
    bool IsFolder() const { return type == platform::eFileType::kFolder; }
    bool IsFile() const { return type == platform::eFileType::kFile; }
    bool IsLink() const { return type == platform::eFileType::kLink; }
};
// False (and an empty info) when nothing is there or it cannot be looked at.
bool GetPathInfo(std::u16string_view path, cPathInfo& info, bool followLinks = true);
// A folder, or a link to one.
bool IsFolder(std::u16string_view path);
// A regular file, or a link to one.
bool IsRegularFile(std::u16string_view path);
// Anything at all under that name, a dangling link included.
bool LinkExists(std::u16string_view path);
// Removes a file or a link (never what it points to); true when the name is gone.
bool RemoveFile(std::u16string_view path);
bool RenamePath(std::u16string_view from, std::u16string_view to);

// Copies the first part and appends each further part after one separator, exactly as the
// parts are (an empty last part leaves a trailing separator).
const char16_t* JoinPath(cTextBuffer& destination, std::initializer_list<std::u16string_view> parts);
std::u16string JoinPath(std::initializer_list<std::u16string_view> parts);

// Creates the folder before every separator, from the left; the part after the last one is
// not created, so a folder path must end with "/" for the folder itself to be made. False when
// a folder of the chain is not there afterwards.
bool CreateFolderChain(const char16_t* path);
// Removes the empty folders inside path (deepest first when recursive); never path itself.
void RemoveEmptyFolders(const char16_t* path, bool recursive);
// Deletes the folder with everything in it. Symbolic links are removed, never followed; a path
// that is itself a link loses the link only. A folder that is empty to begin with is left in
// place. True when nothing is left under the name.
bool DeleteTree(const char16_t* path);
// True when the path exists, or when it cannot be looked at for lack of permission.
bool PathExists(const char16_t* path);
// PathExists of the stick's root joined with a relative path.
bool DriveFileExists(const char16_t* root, const char16_t* relative);

// Without blanks at either end; unchanged when it neither begins nor ends with a space.
std::u16string TrimSpaces(std::u16string text);
// The 8-bit form of a text for the places that want bytes: UTF-8, so no name is mangled.
std::string NarrowCopy(std::u16string_view text);

// Native form of a path: UTF-8, with the raw bytes of a name that is not UTF-8 given back as
// they were read (see platform::FromNativeName).
std::string NativePath(std::u16string_view path);
std::string NativePath(const char16_t* path);

}  // namespace core

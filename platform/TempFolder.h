// A folder of this user's alone for files that live only while one reader works on them (a
// copy of another program's database, say), and a plain copy of one file into it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Made in $TMPDIR (else /tmp) with rights for the user alone; removed with every file in it when
// the object ends. The files a reader leaves beside its own (a database's journal) go too.
class cTempFolder {
public:
    cTempFolder() = default;
    ~cTempFolder() { Remove(); }
    cTempFolder(const cTempFolder&) = delete;
    cTempFolder& operator=(const cTempFolder&) = delete;

    // 0, or the errno of the failed mkdtemp.
    int Make(const char* prefix);
    const std::string& Path() const { return m_path; }
    void Remove();

private:
    std::string m_path;
};

// Copies the regular file from to the new file to (never replacing one) in blocks, reading at
// most maxBytes. 0, or an errno: ENOENT when from is missing, EFBIG when it is larger, EINVAL
// when it is not a regular file (a FIFO never blocks the copy).
int CopyPlainFile(const std::string& from, const std::string& to, uint64_t maxBytes);

}  // namespace platform

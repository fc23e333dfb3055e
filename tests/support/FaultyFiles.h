// A file system for tests that behaves like the real one until told to fail: full after N
// bytes, read-only, an I/O error or a short read on the files under a folder, or the stick's
// root vanishing after N files (its paths then lead to an empty folder standing for the mount
// point left behind, as the kernel does after a lazy unmount). Put in place with Install().
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/Files.h"

namespace testsupport {

class FaultyFiles : public platform::iFiles {
public:
    FaultyFiles() = default;
    ~FaultyFiles() override;

    // Makes this the engine's file system until the object goes or Uninstall is called.
    void Install();
    void Uninstall();

    // Writes to files below prefix fail with ENOSPC once bytes bytes were written there in all.
    void FillAfter(const std::string& prefix, uint64_t bytes);
    // Writes to files below prefix, and flushing a file system there, fail with error (EIO,
    // say: a device that went away under its mount).
    void FailWrites(const std::string& prefix, int error);
    // Everything that would change something below prefix fails with EROFS.
    void ReadOnly(const std::string& prefix);
    // Waiting for the data of a file below prefix to reach the device fails with error for
    // count waits, after skip waits that succeed (a device that refuses write-back a while).
    void FailFlushes(const std::string& prefix, int error, int skip, int count);
    // The bytes of files below prefix that a wait saw reach the device, in all.
    void CountFlushed(const std::string& prefix);
    uint64_t BytesFlushed() const;
    // Reads of files below prefix fail with error (EIO, say).
    void FailReads(const std::string& prefix, int error);
    // Reads of files below prefix end after bytes bytes, whatever the file's size.
    void ShortReads(const std::string& prefix, uint64_t bytes);
    // The file system below prefix says it is FAT (as a real stick's vfat does).
    void PretendFat(const std::string& prefix);
    // The file system below prefix says it is exFAT (a card formatted by a computer).
    void PretendExFat(const std::string& prefix);
    // Opening the exact path fails with error.
    void FailOpen(const std::string& path, int error);
    // After files files were created below root, every path below root leads into leftBehind.
    void VanishAfter(const std::string& root, int files, const std::string& leftBehind);

    int FilesCreated() const;
    bool Vanished() const;

    int Stat(const std::string& path, platform::cFileStat& out, bool followLinks) override;
    int ListFolder(const std::string& path, std::vector<platform::cFolderEntry>& out) override;
    int Open(const std::string& path, unsigned flags, uint32_t mode) override;
    int StatOpen(int fd, platform::cFileStat& out) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    ssize_t CopyRange(int from, int to, size_t size) override;
    int FlushRange(int fd, uint64_t from, uint64_t length, bool wait) override;
    int SetTimes(int fd, const platform::cFileStat& times) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, uint32_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int SetMode(const std::string& path, uint32_t mode) override;
    int CanWrite(const std::string& folder) override;
    int Space(const std::string& path, platform::cSpaceInfo& out) override;
    int FlushFileSystem(const std::string& path) override;

private:
    struct OpenFile {
        std::string path;
        uint64_t readSoFar = 0;
        uint64_t flushedTo = 0;  // the end of what a wait saw reach the device
    };
    static bool Below(const std::string& path, const std::string& prefix);
    std::string Map(const std::string& path);  // follows a vanished root
    bool IsReadOnly(const std::string& path) const;

    mutable std::mutex m_lock;
    platform::iFiles& m_real = platform::RealFiles();
    bool m_installed = false;
    std::string m_fullPrefix;
    uint64_t m_fullAfter = UINT64_MAX;
    uint64_t m_written = 0;
    std::string m_readOnlyPrefix;
    std::string m_failWritePrefix;
    std::string m_fatPrefix;
    std::string m_exFatPrefix;
    int m_writeError = 0;
    std::string m_failReadPrefix;
    int m_readError = 0;
    std::string m_shortPrefix;
    uint64_t m_shortAfter = UINT64_MAX;
    std::map<std::string, int> m_failOpen;
    std::string m_vanishRoot, m_leftBehind;
    int m_vanishAfter = -1;
    int m_created = 0;
    bool m_vanished = false;
    std::map<int, OpenFile> m_open;
    std::string m_failFlushPrefix, m_countFlushPrefix;
    int m_flushError = 0, m_flushSkip = 0, m_flushFailures = 0;
    uint64_t m_flushed = 0;
};

}  // namespace testsupport

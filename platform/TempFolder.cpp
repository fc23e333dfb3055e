#include "platform/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"

namespace platform {

int cTempFolder::Make(const char* prefix) {
    Remove();
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return errno ? errno : EIO;
    m_path = name.data();
    return 0;
}

void cTempFolder::Remove() {
    if (m_path.empty()) return;
    iFiles& files = Files();
    std::vector<cFolderEntry> entries;
    if (files.ListFolder(m_path, entries) == 0)
        for (const cFolderEntry& entry : entries) files.Unlink(m_path + "/" + entry.name);
    files.RemoveFolder(m_path);
    m_path.clear();
}

int CopyPlainFile(const std::string& from, const std::string& to, uint64_t maxBytes) {
    iFiles& files = Files();
    int in = files.Open(from, kOpenRead | kOpenNonBlocking);
    if (in < 0) return -in;
    cFileHandle source(in);
    cFileStat st;
    if (int rc = files.StatOpen(in, st)) return rc;
    if (st.type != eFileType::kFile) return EINVAL;
    if (st.size > maxBytes) return EFBIG;
    int out = files.Open(to, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600);
    if (out < 0) return -out;
    cFileHandle target(out);
    std::vector<char> buffer(1 << 20);
    uint64_t copied = 0;
    for (;;) {
        ssize_t n = files.Read(in, buffer.data(), buffer.size());
        if (n == -EINTR) continue;
        if (n < 0) return static_cast<int>(-n);
        if (n == 0) break;
        // The owner may still be appending: a file that grew past the cap is refused as a whole.
        copied += static_cast<uint64_t>(n);
        if (copied > maxBytes) return EFBIG;
        for (size_t done = 0; done < static_cast<size_t>(n);) {
            ssize_t w = files.Write(out, buffer.data() + done, static_cast<size_t>(n) - done);
            if (w == -EINTR) continue;
            if (w <= 0) return w < 0 ? static_cast<int>(-w) : EIO;
            done += static_cast<size_t>(w);
        }
    }
    return target.Close();
}

}  // namespace platform

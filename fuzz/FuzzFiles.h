// For fuzz targets whose reader takes a file, not bytes: a private folder made once and removed
// when the fuzzer ends, and a way to put the input into a file there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzsupport {

// /tmp/corvane-fuzz-NAME-XXXXXX, made on the first call; the same folder on every later one.
inline const std::filesystem::path& FuzzFolder(const char* name) {
    static std::filesystem::path folder;
    if (folder.empty()) {
        std::string pattern = std::string("/tmp/corvane-fuzz-") + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

// Replaces the file at path with the bytes.
inline void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzsupport

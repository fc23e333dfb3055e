// A temporary world for one test: a fresh folder with HOME and the XDG variables pointing
// into it, removed again when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TestWorld {
public:
    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Home() const { return m_root / "home"; }

    // Writes a file (creating its folders) with the given bytes.
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes);
    static std::string ReadFile(const std::filesystem::path& path);

private:
    std::filesystem::path m_root;
};

}  // namespace testsupport

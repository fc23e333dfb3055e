// A temporary world for one test: a fresh folder with HOME and the XDG variables pointing
// into it, removed again when the test ends. The world also holds the process-wide objects of
// the layers the test links (tests/support/WorldObjects.cpp), made fresh for it in the
// programs' order once HOME points into it, and ended in reverse before the folder goes.
#pragma once

#include <filesystem>
#include <memory>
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
    std::shared_ptr<void> m_objects;  // null in a world made inside another one
};

// What makes a world's objects; set once, by WorldObjects.cpp, before any test runs.
using WorldObjectsFactory = std::shared_ptr<void> (*)();
void SetWorldObjectsFactory(WorldObjectsFactory factory);

}  // namespace testsupport

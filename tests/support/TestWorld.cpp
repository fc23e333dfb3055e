#include "tests/support/TestWorld.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace testsupport {

namespace {
WorldObjectsFactory g_factory = nullptr;
bool g_objectsMade = false;  // by the outermost world that lives
}  // namespace

void SetWorldObjectsFactory(WorldObjectsFactory factory) {
    g_factory = factory;
}

TestWorld::TestWorld() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    std::filesystem::create_directories(Home());
    setenv("HOME", Home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home() / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Home() / ".cache").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_MUSIC_DIR");
    unsetenv("XDG_PICTURES_DIR");
    // A world made inside another one shares the outer world's objects, as one process does.
    if (g_factory && !g_objectsMade) {
        m_objects = g_factory();
        g_objectsMade = true;
    }
}

TestWorld::~TestWorld() {
    // The objects end first: their threads are joined and their files closed while the
    // folder they live in is still there.
    if (m_objects) {
        m_objects.reset();
        g_objectsMade = false;
    }
    std::error_code ec;
    // Read-only folders made by a test must not keep the world from being removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_root, ec);
}

void TestWorld::WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestWorld::ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport

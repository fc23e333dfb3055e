#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/CurrentFolder.h"
#include "tests/support/TestWorld.h"

using namespace platform;
using testsupport::TestWorld;
namespace fs = std::filesystem;

namespace {

// Enters a fresh world for one test and gives the test runner its own current folder back.
class CurrentFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = fs::current_path();
        m_base = fs::canonical(m_world.Root()).string();
        ASSERT_TRUE(SetCurrentFolder(m_base));
    }
    void TearDown() override { fs::current_path(m_saved); }

    TestWorld m_world;
    fs::path m_saved;
    std::string m_base;  // the world's root as the kernel names it, links resolved
};

}  // namespace

TEST_F(CurrentFolderTest, EntersAFolderAndNamesIt) {
    EXPECT_EQ(CurrentFolder(), m_base);
    fs::create_directory(m_world.Root() / "sub");
    ASSERT_TRUE(SetCurrentFolder("sub"));  // relative to the current one
    EXPECT_EQ(CurrentFolder(), m_base + "/sub");

    errno = 0;
    EXPECT_FALSE(SetCurrentFolder(m_base + "/missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(CurrentFolder(), m_base + "/sub");  // a failed change leaves it where it was
}

TEST_F(CurrentFolderTest, AbsolutePathsByTheirLettersAlone) {
    fs::create_directory_symlink("/", m_world.Root() / "link");
    const std::string parent = fs::path(m_base).parent_path().string();
    struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"movie.mp4", m_base + "/movie.mp4"},
        {"a/./b/../c", m_base + "/a/c"},
        {"a//b///", m_base + "/a/b/"},  // a trailing slash stays
        {".", m_base + "/"},
        {"..", parent + "/"},
        {"../", parent + "/"},
        {"link/..", m_base + "/"},  // the link is not followed: its target's parent would be "/"
        {"/srv//x/../y", "/srv/y"},
        {"//srv/./a", "/srv/a"},
        {"/../..", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.path), c.expected) << '"' << c.path << '"';
}

TEST_F(CurrentFolderTest, NothingWhenTheCurrentFolderIsGone) {
    fs::create_directory(m_world.Root() / "gone");
    ASSERT_TRUE(SetCurrentFolder(m_base + "/gone"));
    ASSERT_EQ(::rmdir((m_world.Root() / "gone").c_str()), 0);
    EXPECT_EQ(CurrentFolder(), "");
    EXPECT_EQ(AbsolutePath("file"), "");
    EXPECT_EQ(AbsolutePath("/already/absolute"), "/already/absolute");
}

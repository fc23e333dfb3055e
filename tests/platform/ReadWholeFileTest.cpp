// Reading a whole file, into a text or into a buffer that is not cleared first: the same bytes,
// the same refusals, and never a wait on a FIFO.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "tests/support/TestWorld.h"

using testsupport::TestWorld;

TEST(ReadWholeFile, BothFormsReadTheSameAndRefuseTheSame) {
    TestWorld world;
    const auto root = world.Root();
    std::string big(300000, 'x');
    big[123456] = '\0';  // a zero inside is a byte like any other
    TestWorld::WriteFile(root / "big", big);
    TestWorld::WriteFile(root / "empty", "");
    TestWorld::WriteFile(root / "small", "abc");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        uint64_t limit;
        int rc;
        std::string bytes;
    };
    const Case cases[] = {
        {"big", 1 << 20, 0, big}, {"empty", 10, 0, ""},        {"small", 3, 0, "abc"},
        {"small", 2, EFBIG, ""},  {"missing", 10, ENOENT, ""}, {"fifo", 10, EINVAL, ""},
        {".", 10, EINVAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (root / c.name).string();
        std::string text = "left over";
        EXPECT_EQ(platform::ReadWholeFile(path, text, c.limit), c.rc);
        EXPECT_EQ(text, c.bytes);
        std::unique_ptr<char[]> buffer(new char[4]);
        size_t size = 99;
        EXPECT_EQ(platform::ReadWholeFile(path, buffer, size, c.limit), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(size, 0u);
            continue;
        }
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::string(buffer.get(), size), c.bytes);
        EXPECT_EQ(buffer[size], '\0');
    }
}

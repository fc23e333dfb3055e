#include <gtest/gtest.h>

#include "platform/Text.h"

using namespace platform;

TEST(Text, RoundTripsAndRejectsBadUtf8) {
    const std::string good = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16(good, wide));
    EXPECT_EQ(wide, u"aé€🎵");
    EXPECT_EQ(ToUtf8(wide), good);
    for (const char* bad :
         {"\x80", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(Utf8ToUtf16(bad, wide)) << bad;
        EXPECT_TRUE(wide.empty());
        EXPECT_EQ(FromUtf8(bad).find(u'\xFFFD'), 0u);
    }
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate
    // A file name that is not UTF-8 comes back byte for byte; shown, its bad bytes are U+FFFD.
    const std::string name = "a\xFF\xC3\xA9\xE2\x82\xF0\x9F\x8E\xB5\x80z";
    EXPECT_EQ(ToNativeName(FromNativeName(name)), name);
    EXPECT_EQ(ToUtf8(FromNativeName(name)),
              "a\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x8E\xB5\xEF\xBF\xBDz");
    EXPECT_EQ(TextLength(nullptr), 0u);
}

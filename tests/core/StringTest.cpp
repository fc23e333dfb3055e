/*
 * Checks how cString converts UTF-8, compares and copies, down to null text, empty text and a
 * source inside the string itself.
 */
#include <gtest/gtest.h>

#include "core/String.h"
#include "core/TextBuffer.h"

using core::cString;
using core::cTextBuffer;

TEST(String, Utf8WithAccentedLetter) {
    cString a, b(u"café");
    a.SetUtf8("caf\xC3\xA9");
    EXPECT_EQ(a.Length(), 4u);
    EXPECT_TRUE(a.Equals(b));
    cString astral;
    astral.SetUtf8("\xF0\x9F\x8E\xB5");  // one code point, two code units
    EXPECT_EQ(astral.Length(), 2u);
}

TEST(String, InvalidUtf8IsEmpty) {
    // One bad sequence empties the whole string: neither the valid "ab" before it nor the old text
    // survives.
    for (const char* bad : {"\xC3", "\xC0\xAF", "ab\xFF", "\xED\xA0\x80"}) {
        cString s(u"old");
        s.SetUtf8(bad);
        EXPECT_EQ(s.Length(), 0u) << bad;
        ASSERT_NE(s.Text(), nullptr);
        EXPECT_EQ(s.Text()[0], 0);
    }
}

TEST(String, EqualityRules) {
    cString empty1, empty2, x(u"x");
    EXPECT_TRUE(empty1.Equals(empty2));
    EXPECT_FALSE(empty1.Equals(static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(empty1.Equals(u""));
    EXPECT_FALSE(x.Equals(u"X"));
    EXPECT_FALSE(x.Equals(u"xy"));
    EXPECT_TRUE(x.Differs(empty1));
}

TEST(String, SetFromOwnTextAndCopies) {
    cString s(u"hello");
    // The source lies in the string's own storage, so it must be copied before that storage is
    // released or overwritten.
    s.Set(s.Text() + 1);
    EXPECT_TRUE(s.Equals(u"ello"));
    cString copy(s);
    copy = copy;
    EXPECT_TRUE(copy.Equals(s));
    cTextBuffer buffer(8);
    buffer.Copy(u"buf");
    cString fromBuffer(buffer);
    EXPECT_TRUE(fromBuffer.Equals(u"buf"));
    s.Free();
    // Free leaves a null text, unlike a failed SetUtf8, which leaves an empty one.
    EXPECT_EQ(s.Text(), nullptr);
}

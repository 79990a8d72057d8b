/*
 * Exercises the BSTR allocation functions directly, then the korvel::BStr class that owns such a
 * string. The cases build strings from text, from bytes and from nothing, and read their lengths
 * back, so embedded zeros, odd byte counts and null stay distinct. Strings held as a raw BSTR are
 * freed by the test itself, while BStr objects free theirs when they go.
 */
#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <cstring>
#include <string>

#include "platform/comrt/BStr.h"

namespace {

TEST(Bstr, LengthsCountEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'b', 0, 0, u'c'};
    BSTR s = SysAllocStringLen(text, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 6u);
    EXPECT_EQ(SysStringByteLen(s), 12u);
    EXPECT_EQ(std::memcmp(s, text, sizeof text), 0);
    EXPECT_EQ(s[6], 0) << "a BSTR is always zero-terminated";
    // The length lives in the four bytes before the text, as hosts read it.
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 12u);
    SysFreeString(s);
}

TEST(Bstr, NullInputs) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A null slot address leaves nowhere to store a result, so both calls report 0, the failure
    // value; success is 1.
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), 0);
    EXPECT_EQ(SysReAllocStringLen(nullptr, u"x", 1), 0);

    // Without text the string has the asked length, ready to be filled in.
    BSTR blank = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 5u);
    EXPECT_EQ(blank[5], 0);
    SysFreeString(blank);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr) << "the empty text is not the null string";
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, ByteLengthMayBeOdd) {
    BSTR s = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    EXPECT_EQ(SysStringLen(s), 1u);
    // Four bytes are compared: the three letters and the literal's own terminator.
    EXPECT_EQ(std::memcmp(s, "abc", 4), 0) << "the bytes are followed by a zero";
    SysFreeString(s);
}

TEST(Bstr, ReallocateFromItsOwnText) {
    // The new text must be copied before the old block is freed, or the copy would read released
    // memory.
    BSTR s = SysAllocString(u"hello world");
    // The source is inside the string being replaced.
    ASSERT_EQ(SysReAllocString(&s, s + 6), 1);
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"world");
    ASSERT_EQ(SysReAllocStringLen(&s, s, 3), 1);
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"wor");
    // Without text the old contents are kept as far as they go.
    ASSERT_EQ(SysReAllocStringLen(&s, nullptr, 5), 1);
    EXPECT_EQ(SysStringLen(s), 5u);
    // Just the three kept characters are compared, because the two added ones have no promised
    // value.
    EXPECT_EQ(std::u16string(s, 3), u"wor");
    SysFreeString(s);
}

TEST(Bstr, RefusesLengthsPastTheLengthField) {
    // 0x80000000 characters need 2^32 bytes, one more than a 32-bit length can hold; a 32-bit
    // multiplication would wrap to 0.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(BStrClass, OwnsAndCopies) {
    // The view carries its length of 3, since a bare pointer would end at the zero after x.
    korvel::BStr a(std::u16string_view(u"x\0y", 3));
    EXPECT_EQ(a.Length(), 3u);
    korvel::BStr b = a;
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b.ToString(), std::u16string(u"x\0y", 3));

    korvel::BStr null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(null.empty());
    EXPECT_EQ(null.Copy(), nullptr);
    EXPECT_FALSE(korvel::BStr(u"").IsNull());

    // Copy gives the caller a separate string to free, while a keeps its own.
    BSTR handed = a.Copy();
    EXPECT_EQ(SysStringLen(handed), 3u);
    SysFreeString(handed);

    // An out-parameter slot frees what was there.
    BSTR* slot = b.Out();
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"filled");
    EXPECT_EQ(b.ToString(), u"filled");

    korvel::BStr moved = std::move(b);
    EXPECT_EQ(moved.ToString(), u"filled");
    EXPECT_TRUE(b.IsNull());  // NOLINT(bugprone-use-after-move)
}

}  // namespace

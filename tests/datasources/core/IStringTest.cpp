// Narrow text through IString, the dBASE field-type letters and the search
// arguments' references.
#include "datasources/IGeoDS.h"
#include "datasources/SearchArgs.h"
#include "geometry/common/IString.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvel {
namespace {

// The bytes go in through c_str(), so the conversion reads up to the terminating NUL. A negative
// or unknown code page is no failure: SetTextA still returns 1 and widens each byte as a signed
// value, so 0xE9 is -23 and becomes U+FFE9.
TEST(CIStrTest, SetTextAConvertsThroughTheCodePage) {
    struct Case {
        const char* why;
        std::string bytes;
        int codePage;
        std::u16string expected;
    };
    // In the UTF-8 row the last e is written \x65, because a plain e after \xA9 would be read as
    // one more hex digit of that escape.
    const Case cases[] = {
        {"Cyrillic in 1251", "\xCF\xF0\xE8\xE2\xE5\xF2", 1251, u"Привет"},
        {"UTF-8", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", 65001, u"Crème brûlée"},
        {"Latin-1", "S\xE3o Tom\xE9", 28591, u"São Tomé"},
        {"page 0 is 1252", "\x80 \x9C", 0, u"€ œ"},
        // Windows keeps 1252's unassigned bytes as the control characters.
        {"1252's holes survive", "a\x81\x8D\x8F\x90\x9D", 1252, u"a\u0081\u008D\u008F\u0090\u009D"},
        {"a negative page widens byte by byte", "A\x80\xFF", -1, u"A\uFF80\uFFFF"},
        {"an unknown page widens byte by byte", "A\xE9", 99999, u"A\uFFE9"},
        {"OEM 437", "\x82\x9B", 437, u"é¢"},
        {"Japanese in 932", "\x93\xFA\x96\x7B", 932, u"日本"},
    };
    for (const Case& c : cases) {
        CIStr text;
        ASSERT_EQ(text.SetTextA(c.bytes.c_str(), c.codePage), 1) << c.why;
        EXPECT_EQ(text.Text(), c.expected) << c.why;
    }
}

// The two setters treat null differently. SetTextA answers 0 for null or empty text and changes
// nothing, while SetText(nullptr) answers 1 and clears the text.
TEST(CIStrTest, EmptyOrNullTextKeepsThePreviousText) {
    CIStr text;
    // GetText on a new object has to give a real empty string, since building a u16string from a
    // null pointer is undefined.
    EXPECT_EQ(std::u16string(text.GetText()), u"");
    ASSERT_EQ(text.SetText(u"kept"), 1);
    EXPECT_EQ(text.SetTextA("", 1252), 0);
    EXPECT_EQ(text.SetTextA(nullptr, 1252), 0);
    EXPECT_EQ(text.Text(), u"kept");
    EXPECT_EQ(text.SetText(nullptr), 1);
    EXPECT_EQ(text.Text(), u"");
}

// The length 5 is passed because a string_view built from the literal alone would end at the NUL
// itself and leave nothing to test. Both the code page path and the byte by byte path must stop
// there.
TEST(CIStrTest, WideningStopsAtTheFirstNul) {
    EXPECT_EQ(WidenWithCodePage(std::string_view("ab\0cd", 5), 1252), u"ab");
    EXPECT_EQ(WidenWithCodePage(std::string_view("ab\0cd", 5), -1), u"ab");
}

TEST(FieldTypeTest, DbfLettersMapToFieldTypes) {
    struct Case {
        char letter;
        int decimals;
        int type;
    };
    // Decimals matter for N, where 0 gives Integer and 2 gives Double, but F is Double even with 0
    // decimals. The letters are case-sensitive: c is Unknown although C is Char.
    const Case cases[] = {
        {'C', 0, FieldType::Char},   {'N', 0, FieldType::Integer}, {'N', 2, FieldType::Double},
        {'F', 0, FieldType::Double}, {'L', 0, FieldType::Boolean}, {'D', 0, FieldType::Date},
        {'M', 0, FieldType::Unknown}, {'c', 0, FieldType::Unknown}, {'G', 0, FieldType::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(FieldTypeFromDbfLetter(c.letter, c.decimals), c.type) << c.letter << c.decimals;
}

// A region that counts its references.
class CountingRegion final : public ISearchRegion {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_ABORT; }
    ULONG AddRef() override { return ++refs; }
    // Counts down without deleting, because the test keeps the region on the stack.
    ULONG Release() override { return --refs; }
    int GetBounds(DRect*) override { return 0; }
    int IntersectsShape(IShape*) override { return 0; }
    int IntersectsRect(const DRect&) override { return 0; }
    int ContainsPoint(const CPointFloat64&) override { return 0; }
    int ContainsShape(IShape*) override { return 0; }
    int ContainsRect(const DRect&) override { return 0; }
    int ContainsPointInterior(const CPointFloat64&) override { return 0; }
    // Starts at 0, so the value is exactly the number of references the SearchArgs objects hold.
    std::atomic<ULONG> refs{0};
};

// The count runs 0, 1, 2, 1, 0 as args and its copy come and go. A copy that shared the pointer
// without AddRef would release a reference it never took.
TEST(SearchArgsTest, CopiesHoldTheirOwnReferences) {
    CountingRegion region;
    {
        SearchArgs args(&region, SearchArgs::kIntersect);
        EXPECT_EQ(region.refs, 1u);
        {
            SearchArgs copy(args);
            EXPECT_EQ(region.refs, 2u);
            EXPECT_EQ(copy.method, SearchArgs::kIntersect);
        }
        EXPECT_EQ(region.refs, 1u);
    }
    EXPECT_EQ(region.refs, 0u);
    const SearchArgs empty;
    EXPECT_FALSE(empty.region);
    EXPECT_EQ(empty.method, 0);
    EXPECT_FALSE(empty.filter);
    EXPECT_TRUE(empty.expressionText.empty());
}

}  // namespace
}  // namespace korvel

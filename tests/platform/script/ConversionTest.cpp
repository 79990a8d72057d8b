// Conversion functions and the text forms of values (CStr). Integer
// conversions round half to even and raise 6 out of range; Null raises 94.
#include "tests/platform/script/ScriptHarness.h"

namespace korvel::testing {
namespace {

// Compares subtype and value as one text, so CLng(2.5) giving "Integer 2" would fail. The tables
// here need no host values, and all rows share one engine.
void Check(const std::vector<Case>& cases) {
    ScriptHarness script;
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

// The range is checked after rounding: 32767.5 rounds to the even 32768, which no longer fits an
// Integer, so it raises 6. True converts to -1, and text may hold thousands separators.
TEST(Conversions, ToIntegersRoundHalfToEven) {
    Check({
        {u"CInt(2.5)", "Integer 2"},
        {u"CInt(3.5)", "Integer 4"},
        {u"CInt(-2.5)", "Integer -2"},
        {u"CInt(\"12\")", "Integer 12"},
        {u"CInt(True)", "Integer -1"},
        {u"CInt(Empty)", "Integer 0"},
        {u"CInt(32767.5)", "error 6"},
        {u"CInt(Null)", "error 94"},
        {u"CInt(\"x\")", "error 13"},
        {u"CLng(\"1,000\")", "Long 1000"},
        {u"CLng(-0.5)", "Long 0"},
        {u"CLng(2147483647.5)", "error 6"},
        {u"CLng(CCur(2.5))", "Long 2"},
        {u"CByte(255)", "Byte 255"},
        {u"CByte(256)", "error 6"},
        {u"CByte(-1)", "error 6"},
    });
}

// Currency keeps four decimals. "1.00005" lies exactly halfway and goes to the even 1.0000; taking
// it through a Double first could tip it either way. CBool accepts the words as well as numbers in
// text, and CDate reads 36526 as days since 30 December 1899.
TEST(Conversions, ToOtherSubtypes) {
    Check({
        {u"CDbl(\"1.5e3\")", "Double 1500"},
        {u"CDbl(\"  2.5  \")", "Double 2.5"},
        {u"CSng(1 / 3)", "Single 0.3333333"},
        {u"CSng(1E300)", "error 6"},
        {u"CCur(\"1.23456\")", "Currency 1.2346"},
        {u"CCur(\"1.00005\")", "Currency 1"},  // exact decimal, half to even
        {u"CBool(\"true\")", "Boolean True"},
        {u"CBool(\"False\")", "Boolean False"},
        {u"CBool(\"0\")", "Boolean False"},
        {u"CBool(2)", "Boolean True"},
        {u"CBool(Empty)", "Boolean False"},
        {u"CBool(\"x\")", "error 13"},
        {u"CBool(Null)", "error 94"},
        {u"CDate(\"2000-01-02\")", "Date 1/2/2000"},
        {u"CDate(\"1/2/2000 1:30:00 PM\")", "Date 1/2/2000 1:30:00 PM"},
        {u"CDate(36526)", "Date 1/1/2000"},
        {u"CDate(\"x\")", "error 13"},
    });
}

TEST(Conversions, TextForms) {
    Check({
        {u"CStr(True)", "String True"},
        {u"CStr(1 / 3)", "String 0.333333333333333"},
        {u"CStr(1E20)", "String 1E+20"},
        {u"CStr(0.0001)", "String 0.0001"},
        {u"CStr(0.00001)", "String 1E-05"},
        {u"CStr(123456789012345678)", "String 1.23456789012346E+17"},
        {u"CStr(CSng(0.1))", "String 0.1"},
        {u"CStr(-0.5)", "String -0.5"},
        {u"CStr(CCur(2.5))", "String 2.5"},
        {u"CStr(#1/2/2000 1:30:00 PM#)", "String 1/2/2000 1:30:00 PM"},
        {u"CStr(#1/2/2000#)", "String 1/2/2000"},
        {u"CStr(Empty)", "String "},
        {u"CStr(Null)", "error 94"},
    });
}

// AscW returns a signed 16-bit Integer, so code 40000 comes back as 40000 - 65536 = -25536. AscB
// takes the low byte, which is stored first: &H34 is 52. ChrB makes a string of a single byte.
TEST(Conversions, CharacterCodes) {
    Check({
        {u"Asc(\"A\")", "Integer 65"},
        {u"Asc(\"\u20AC\")", "Integer 128"},  // Windows-1252
        {u"Asc(\"\u0416\")", "Integer 63"},   // no 1252 code: '?'
        {u"Asc(\"\")", "error 5"},
        {u"Asc(Null)", "error 94"},
        {u"AscW(\"\u20AC\")", "Integer 8364"},
        {u"AscW(ChrW(40000))", "Integer -25536"},
        {u"AscB(ChrW(&H1234))", "Integer 52"},
        {u"Chr(65)", "String A"},
        {u"Chr(128)", "String \u20AC"},
        {u"Chr(256)", "error 5"},
        {u"ChrW(8364)", "String \u20AC"},
        {u"ChrW(70000)", "error 5"},
        {u"LenB(ChrB(65))", "Long 1"},
        {u"ChrB(256)", "error 5"},
    });
}

// The width of a negative number follows its subtype: four digits for an Integer, eight for a
// Long. Fix cuts towards zero and Int goes down, so -2.5 gives -2 and -3.
TEST(Conversions, HexOctFixInt) {
    Check({
        {u"Hex(255)", "String FF"},
        {u"Hex(-1)", "String FFFF"},
        {u"Hex(CLng(-1))", "String FFFFFFFF"},
        {u"Hex(65536)", "String 10000"},
        {u"Hex(2.5)", "String 2"},
        {u"Hex(Empty)", "String 0"},
        {u"Hex(Null)", "Null"},
        {u"Oct(8)", "String 10"},
        {u"Fix(-2.5)", "Double -2"},
        {u"Int(-2.5)", "Double -3"},
        {u"Int(2.5)", "Double 2"},
        {u"Int(7)", "Integer 7"},
        {u"Int(\"2.7\")", "Double 2"},
        {u"Int(CCur(-1.5))", "Currency -2"},
        {u"Fix(Null)", "Null"},
    });
}

// Halves go to the even neighbour at any number of decimals: Currency 2.345 becomes 2.34. The
// subtype is kept.
TEST(Conversions, Round) {
    Check({
        {u"Round(2.5)", "Double 2"},
        {u"Round(3.5)", "Double 4"},
        {u"Round(-2.5)", "Double -2"},
        {u"Round(1.2345, 2)", "Double 1.23"},
        {u"Round(7)", "Integer 7"},
        {u"Round(CCur(2.345), 2)", "Currency 2.34"},
        {u"Round(Null)", "Null"},
        {u"Round(2.5, -1)", "error 5"},
    });
}

}  // namespace
}  // namespace korvel::testing

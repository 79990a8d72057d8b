// The built-in functions, a table per group, with their Null and
// argument-range rules.
#include "tests/platform/script/ScriptHarness.h"

namespace korvel::testing {
namespace {

// Runs one table in a single engine, so state a row leaves behind, such as the random sequence,
// reaches the rows after it. Each outcome is a text: the subtype and value, as in "Long 3", or
// "error" and the script error number. A changed subtype therefore fails a row even when the value
// is right.
void Check(const std::vector<Case>& cases) {
    ScriptHarness script;
    // The order of these two pushes fixes the indexes the tables use: f(0) must stay Null and f(1)
    // Empty. They give expressions a host value to work on.
    script.fields.values.push_back(Of(VT_NULL));   // f(0)
    script.fields.values.push_back(Of(VT_EMPTY));  // f(1)
    // EXPECT rather than ASSERT lets the rest of the table run after a failed row, and the
    // expression is printed to identify it.
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

// Null as the text passes through Left and Len, but Null as a count raises 94, and StrReverse
// refuses it outright. A count beyond the end is clipped, while a negative one raises 5. Positions
// start at 1: Mid from 5 in "abc" gives an empty string, from 0 an error. String uses only the
// first character of its text, or a code modulo 256: 321 - 256 = 65, which is "A".
TEST(Builtins, Cutting) {
    Check({
        {u"Len(\"abc\")", "Long 3"},
        {u"Len(123)", "Long 3"},
        {u"Len(Null)", "Null"},
        {u"Len(Empty)", "Long 0"},
        {u"Left(\"abcdef\", 2)", "String ab"},
        {u"Left(\"ab\", 5)", "String ab"},
        {u"Left(123, 1)", "String 1"},
        {u"Left(\"ab\", -1)", "error 5"},
        {u"Left(Null, 1)", "Null"},
        {u"Left(\"ab\", Null)", "error 94"},
        {u"Right(\"abcdef\", 2)", "String ef"},
        {u"Mid(\"abcdef\", 2, 3)", "String bcd"},
        {u"Mid(\"abcdef\", 4)", "String def"},
        {u"Mid(\"abc\", 5)", "String "},
        {u"Mid(\"abc\", 0)", "error 5"},
        {u"Mid(\"abc\", 1, -1)", "error 5"},
        {u"Trim(\"  a b  \")", "String a b"},
        {u"LTrim(\"  a\")", "String a"},
        {u"RTrim(\"a  \")", "String a"},
        {u"Trim(vbTab & \"a\")", "String \ta"},  // only blanks are trimmed
        {u"Space(3) & \"x\"", "String    x"},
        {u"Space(-1)", "error 5"},
        {u"String(3, \"ab\")", "String aaa"},
        {u"String(2, 65)", "String AA"},
        {u"String(2, 321)", "String AA"},  // codes wrap at 256
        {u"StrReverse(\"abc\")", "String cba"},
        {u"StrReverse(Null)", "error 94"},
    });
}

// Positions count from the start of the whole text, even when the search begins later: from 4 in
// "abcabc" the "c" is found at 6. InStr takes the start as an optional first argument, so passing
// a compare mode requires a start too. InStrRev from 4 skips the "b" at 5 and finds the one at 2.
// Binary comparison goes by code, so "a" (97) is above "B" (66); text mode reverses that.
TEST(Builtins, Searching) {
    Check({
        {u"InStr(\"abcabc\", \"c\")", "Long 3"},
        {u"InStr(4, \"abcabc\", \"c\")", "Long 6"},
        {u"InStr(\"abc\", \"C\")", "Long 0"},
        {u"InStr(1, \"abc\", \"C\", 1)", "Long 3"},
        {u"InStr(1, \"abc\", \"C\", vbTextCompare)", "Long 3"},
        {u"InStr(\"abc\", \"\")", "Long 1"},
        {u"InStr(\"\", \"a\")", "Long 0"},
        {u"InStr(9, \"abc\", \"a\")", "Long 0"},
        {u"InStr(Null, \"a\")", "Null"},
        {u"InStr(0, \"abc\", \"a\")", "error 5"},
        {u"InStr(1, \"abc\", \"a\", 5)", "error 5"},
        {u"InStrRev(\"abcabc\", \"b\")", "Long 5"},
        {u"InStrRev(\"abcabc\", \"b\", 4)", "Long 2"},
        {u"InStrRev(\"abc\", \"x\")", "Long 0"},
        {u"InStrRev(\"abc\", \"b\", 0)", "error 5"},
        {u"StrComp(\"a\", \"B\")", "Integer 1"},
        {u"StrComp(\"a\", \"B\", 1)", "Integer -1"},
        {u"StrComp(\"a\", \"a\")", "Integer 0"},
        {u"StrComp(Null, \"a\")", "Null"},
    });
}

// Replace drops everything before its start: from 3, "aXbXc" is first cut to "bXc" and then
// becomes "b-c". A limit of 2 in Split leaves the rest unsplit in the last element, and splitting
// an empty text gives an array with upper bound -1. Split and Join use a blank when no separator
// is given. Filter with False keeps the elements that do not match. Unescape leaves a malformed
// sequence such as %zz as it is.
TEST(Builtins, CaseReplaceSplitJoin) {
    Check({
        {u"UCase(\"abc\")", "String ABC"},
        {u"LCase(\"\u00C4B\u0416\")", "String \u00E4b\u0436"},
        {u"UCase(Null)", "Null"},
        {u"Replace(\"aXbXc\", \"X\", \"-\")", "String a-b-c"},
        {u"Replace(\"aXbXc\", \"x\", \"-\", 1, -1, 1)", "String a-b-c"},
        {u"Replace(\"aXbXc\", \"X\", \"-\", 3)", "String b-c"},  // starts at `start`
        {u"Replace(\"aXbXc\", \"X\", \"-\", 1, 1)", "String a-bXc"},
        {u"Replace(\"abc\", \"\", \"-\")", "String abc"},
        {u"Replace(\"abc\", \"b\", \"\")", "String ac"},
        {u"Replace(Null, \"a\", \"b\")", "error 94"},
        {u"Split(\"a,b,,c\", \",\")", "Array(a|b||c)"},
        {u"Split(\"a,b,c\", \",\", 2)", "Array(a|b,c)"},
        {u"Split(\"aXbxc\", \"x\", -1, 1)", "Array(a|b|c)"},
        {u"Split(\"a b c\")(1)", "String b"},
        {u"UBound(Split(\"\"))", "Long -1"},
        {u"Split(\"abc\", \"\")", "Array(abc)"},
        {u"Join(Array(1, 2, 3), \"-\")", "String 1-2-3"},
        {u"Join(Array(\"a\", \"b\"))", "String a b"},
        {u"Join(1)", "error 13"},
        {u"Join(Filter(Array(\"apple\", \"banana\", \"cherry\"), \"an\"), \",\")", "String banana"},
        {u"Join(Filter(Array(\"apple\", \"banana\", \"cherry\"), \"an\", False), \",\")", "String apple,cherry"},
        {u"Escape(\"a b&c/d\")", "String a%20b%26c/d"},
        {u"Escape(\"\u20AC\")", "String %u20AC"},
        {u"Unescape(\"a%20b%u20AC%zz\")", "String a b\u20AC%zz"},
    });
}

// Strings hold two bytes per character, so the B functions count bytes: "b" in "ab" starts at byte
// 3, and MidB from 3 for 2 bytes returns it whole. An odd length is kept rather than rounded:
// LeftB with 3 yields a string of three bytes, one and a half characters.
TEST(Builtins, ByteForms) {
    Check({
        {u"LenB(\"ab\")", "Long 4"},
        {u"LeftB(\"ab\", 2)", "String a"},
        {u"MidB(\"ab\", 3, 2)", "String b"},
        {u"RightB(\"ab\", 2)", "String b"},
        {u"InStrB(\"ab\", \"b\")", "Long 3"},
        {u"LenB(LeftB(\"ab\", 3))", "Long 3"},
        {u"AscB(\"A\")", "Integer 65"},
    });
}

// Abs keeps the subtype of a number but turns a numeric text into a Double. Null passes through
// Abs, while Sqr raises 94 for it. An argument outside a function's domain raises 5, as in Sqr(-1)
// or Log(0); a result too large for a Double raises 6, as in Exp(1000). Angles are in radians.
TEST(Builtins, Mathematics) {
    Check({
        {u"Abs(-3)", "Integer 3"},
        {u"Abs(-2.5)", "Double 2.5"},
        {u"Abs(\"-2\")", "Double 2"},
        {u"Abs(Null)", "Null"},
        {u"Sgn(-5)", "Integer -1"},
        {u"Sgn(0)", "Integer 0"},
        {u"Sqr(16)", "Double 4"},
        {u"Sqr(-1)", "error 5"},
        {u"Sqr(Null)", "error 94"},
        {u"Log(0)", "error 5"},
        {u"Log(Exp(2))", "Double 2"},
        {u"Exp(0)", "Double 1"},
        {u"Exp(1000)", "error 6"},
        {u"Atn(1) * 4", "Double 3.14159265358979"},
        {u"Cos(0)", "Double 1"},
        {u"Sin(0)", "Double 0"},
        {u"Tan(0)", "Double 0"},
        {u"Rnd(-1)", "Single 0.224007"},  // the generator's documented value for seed -1
    });
}

// Uses its own harness because the first expected number depends on an engine that has not drawn
// any yet. The calls build on each other and must keep their order.
TEST(Builtins, RndRepeatsItsSequence) {
    ScriptHarness script;
    EXPECT_EQ(script.Outcome(u"Rnd"), "Single 0.7055475");  // the first number of a fresh engine
    const std::string second = script.Outcome(u"Rnd()");
    // An argument of 0 returns the last number again without moving on, so no other draw may come
    // between this and the line above.
    EXPECT_EQ(script.Outcome(u"Rnd(0)"), second);
    // A negative argument restarts the sequence from that seed, so both calls agree in whichever
    // order they run.
    EXPECT_EQ(script.Outcome(u"Rnd(-1)"), script.Outcome(u"Rnd(-1)"));
}

// Dates are day numbers in which 0 is 30 December 1899. In a negative one the fraction still
// counts forward from midnight: -1.25 is day -1 plus a quarter of a day, 6:00. 1 January 2000 was
// a Saturday, so it is weekday 7 counted from Sunday and 6 from Monday.
TEST(Builtins, DateParts) {
    // Day 61 is 31 + 29 + 1, as 2000 is a leap year. With Monday weeks and the four-day rule,
    // dates near New Year may belong to a week of the neighbouring year: 1/1/2000 falls in week
    // 52, and 12/31/2001 already in week 1. IsDate says False for a plain number, although Day
    // accepts one.
    Check({
        {u"Year(#3/4/2005#)", "Integer 2005"},
        {u"Month(#3/4/2005#)", "Integer 3"},
        {u"Day(#3/4/2005#)", "Integer 4"},
        {u"Hour(#3/4/2005 1:02:03 PM#)", "Integer 13"},
        {u"Minute(#3/4/2005 1:02:03 PM#)", "Integer 2"},
        {u"Second(#3/4/2005 1:02:03 PM#)", "Integer 3"},
        {u"Year(\"2005-03-04\")", "Integer 2005"},
        {u"Year(Null)", "Null"},
        {u"Year(\"x\")", "error 13"},
        {u"Day(-1.25)", "Integer 29"},  // 29 December 1899, 6:00
        {u"Hour(-1.25)", "Integer 6"},
        {u"Weekday(#1/1/2000#)", "Integer 7"},
        {u"Weekday(#1/1/2000#, vbMonday)", "Integer 6"},
        {u"WeekdayName(1)", "String Sunday"},
        {u"WeekdayName(1, True, vbMonday)", "String Mon"},
        {u"MonthName(2)", "String February"},
        {u"MonthName(12, True)", "String Dec"},
        {u"MonthName(13)", "error 5"},
        {u"DatePart(\"q\", #5/1/2000#)", "Integer 2"},
        {u"DatePart(\"y\", #3/1/2000#)", "Integer 61"},
        {u"DatePart(\"w\", #1/1/2000#)", "Integer 7"},
        {u"DatePart(\"ww\", #1/1/2000#)", "Integer 1"},
        {u"DatePart(\"ww\", #1/2/2000#)", "Integer 2"},
        {u"DatePart(\"ww\", #1/3/2000#, vbMonday, vbFirstFourDays)", "Integer 1"},
        {u"DatePart(\"ww\", #1/1/2000#, vbMonday, vbFirstFourDays)", "Integer 52"},
        {u"DatePart(\"ww\", #12/31/2001#, vbMonday, vbFirstFourDays)", "Integer 1"},
        {u"IsDate(\"1/2/2000\")", "Boolean True"},
        {u"IsDate(\"x\")", "Boolean False"},
        {u"IsDate(5)", "Boolean False"},
    });
}

// DateSerial carries parts out of range into the next unit: month 13 is January of the following
// year, day 0 the last day of the month before, day -1 one day earlier still. DateAdd instead
// clips to the end of a shorter month, so 1/31/2000 plus a month is 2/29/2000. TimeSerial(25, 0,
// 0) passes one day, which shows as 12/31/1899.
TEST(Builtins, DateArithmetic) {
    // DateDiff counts the boundaries crossed, not the time elapsed: one minute from 11:59 PM to
    // midnight is already 1 hour, and 12/31/1999 to 1/1/2000 is 1 year. The interval "w" differs,
    // as it counts full spans of seven days, so six days give 0. In both DateAdd and DateDiff "n"
    // or "m" matters: "n" is minutes, "m" months.
    Check({
        {u"DateSerial(2000, 13, 1)", "Date 1/1/2001"},
        {u"DateSerial(2000, 3, 0)", "Date 2/29/2000"},
        {u"DateSerial(99, 1, 1)", "Date 1/1/1999"},
        {u"DateSerial(2000, 1, -1)", "Date 12/30/1999"},
        {u"DateSerial(10000, 1, 1)", "error 5"},
        {u"TimeSerial(13, 30, 0)", "Date 1:30:00 PM"},
        {u"TimeSerial(25, 0, 0)", "Date 12/31/1899 1:00:00 AM"},
        {u"DateValue(#1/2/2000 1:30:00 PM#)", "Date 1/2/2000"},
        {u"TimeValue(\"1/2/2000 1:30:00 PM\")", "Date 1:30:00 PM"},
        {u"DateAdd(\"m\", 1, #1/31/2000#)", "Date 2/29/2000"},
        {u"DateAdd(\"yyyy\", 1, #2/29/2000#)", "Date 2/28/2001"},
        {u"DateAdd(\"q\", 1, #11/30/2000#)", "Date 2/28/2001"},
        {u"DateAdd(\"d\", -1, #1/1/2000#)", "Date 12/31/1999"},
        {u"DateAdd(\"ww\", 1, #1/1/2000#)", "Date 1/8/2000"},
        {u"DateAdd(\"h\", 25, #1/1/2000#)", "Date 1/2/2000 1:00:00 AM"},
        {u"DateAdd(\"n\", -1, #1/1/2000#)", "Date 12/31/1999 11:59:00 PM"},
        {u"DateAdd(\"x\", 1, #1/1/2000#)", "error 5"},
        {u"DateAdd(\"d\", 1, Null)", "Null"},
        {u"DateDiff(\"d\", #1/1/2000#, #3/1/2000#)", "Long 60"},
        {u"DateDiff(\"d\", #3/1/2000#, #1/1/2000#)", "Long -60"},
        {u"DateDiff(\"m\", #1/31/2000#, #2/1/2000#)", "Long 1"},
        {u"DateDiff(\"yyyy\", #12/31/1999#, #1/1/2000#)", "Long 1"},
        {u"DateDiff(\"h\", #1/1/2000 11:59:00 PM#, #1/2/2000#)", "Long 1"},
        {u"DateDiff(\"ww\", #1/1/2000#, #1/2/2000#)", "Long 1"},  // a Sunday was crossed
        {u"DateDiff(\"w\", #1/1/2000#, #1/7/2000#)", "Long 0"},
        {u"DateDiff(\"s\", #1/1/2000#, #1/1/2000 12:01:00 AM#)", "Long 60"},
        {u"DateDiff(\"d\", Null, #1/1/2000#)", "Null"},
    });
}

// The values change with every run, so only subtypes and relations are fixed: 7 is Date and 4 is
// Single. Timer counts the seconds since midnight and stays below 24 * 3600 = 86400.
TEST(Builtins, Clock) {
    Check({
        {u"VarType(Now)", "Integer 7"},
        {u"VarType(Date)", "Integer 7"},
        {u"VarType(Time)", "Integer 7"},
        {u"VarType(Timer)", "Integer 4"},
        {u"Date <= Now", "Boolean True"},
        {u"Timer >= 0 And Timer < 86400", "Boolean True"},
    });
}

// After the number come the digits, then three switches: leading zero, parentheses for negatives,
// and grouping, where -1 means yes and 0 no. So -0.5 with the first switch at 0 loses its zero and
// prints as -.50. Currency uses parentheses for negatives unless told otherwise.
TEST(Builtins, Formatting) {
    // The Double nearest to 2.675 lies slightly below it, so rounding its binary value would give
    // 2.67; rounding the shown digits gives 2.68. FormatPercent multiplies by 100 first, so 0.125
    // prints as 12.50%. The date formats run from 0 to 4, and 5 raises an error.
    Check({
        {u"FormatNumber(1234.5)", "String 1,234.50"},
        {u"FormatNumber(1234.5, 0)", "String 1,235"},
        {u"FormatNumber(2.5, 0)", "String 3"},     // halves away from zero, unlike Round
        {u"FormatNumber(2.675, 2)", "String 2.68"},  // on the digits the Double shows
        {u"FormatNumber(0.004, 2)", "String 0.00"},
        {u"FormatNumber(-0.5, 2, 0)", "String -.50"},
        {u"FormatNumber(-1234.5, 1, -1, -1)", "String (1,234.5)"},
        {u"FormatNumber(1234.5, 2, -1, 0, 0)", "String 1234.50"},
        {u"FormatNumber(1E20, 0)", "String 100,000,000,000,000,000,000"},
        {u"FormatNumber(\"x\")", "error 13"},
        {u"FormatCurrency(1234.5)", "String $1,234.50"},
        {u"FormatCurrency(-1)", "String ($1.00)"},
        {u"FormatCurrency(-1, 2, -1, 0)", "String -$1.00"},
        {u"FormatPercent(0.125)", "String 12.50%"},
        {u"FormatPercent(0.5, 0)", "String 50%"},
        {u"FormatDateTime(#1/2/2000 1:30:00 PM#)", "String 1/2/2000 1:30:00 PM"},
        {u"FormatDateTime(#1/2/2000 1:30:00 PM#, vbLongDate)", "String Sunday, January 2, 2000"},
        {u"FormatDateTime(#1/2/2000 1:30:00 PM#, 2)", "String 1/2/2000"},
        {u"FormatDateTime(#1/2/2000 1:30:00 PM#, 3)", "String 1:30:00 PM"},
        {u"FormatDateTime(#1/2/2000 1:30:00 PM#, vbShortTime)", "String 13:30"},
        {u"FormatDateTime(#1/2/2000#, 5)", "error 5"},
    });
}

// The subtype of a number literal follows its size: 1 is an Integer, while 100000 exceeds 32767
// and is a Long. An array's VarType is the array flag plus its element type, 8192 + 12 = 8204.
// Empty counts as numeric because it converts to 0; Null and dates do not.
TEST(Builtins, TypesArraysAndConstants) {
    // RGB puts red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. A part above 255 is held
    // at 255, so blue 300 gives 255 * 65536 = 16711680, but a negative part raises 5. Arrays start
    // at 0, and both an index past the end and a dimension the array lacks raise 9.
    Check({
        {u"TypeName(1)", "String Integer"},
        {u"TypeName(100000)", "String Long"},
        {u"TypeName(1.5)", "String Double"},
        {u"TypeName(CSng(1))", "String Single"},
        {u"TypeName(CCur(1))", "String Currency"},
        {u"TypeName(CByte(1))", "String Byte"},
        {u"TypeName(#1/1/2000#)", "String Date"},
        {u"TypeName(\"a\")", "String String"},
        {u"TypeName(True)", "String Boolean"},
        {u"TypeName(Null)", "String Null"},
        {u"TypeName(f(1))", "String Empty"},
        {u"TypeName(Nothing)", "String Nothing"},
        {u"TypeName(f)", "String Object"},
        {u"TypeName(Array())", "String Variant()"},
        {u"VarType(\"a\")", "Integer 8"},
        {u"VarType(Array(1))", "Integer 8204"},
        {u"VarType(f(0))", "Integer 1"},
        {u"IsNumeric(\"1e3\")", "Boolean True"},
        {u"IsNumeric(\" 12 \")", "Boolean True"},
        {u"IsNumeric(\"abc\")", "Boolean False"},
        {u"IsNumeric(Empty)", "Boolean True"},
        {u"IsNumeric(Null)", "Boolean False"},
        {u"IsNumeric(#1/1/2000#)", "Boolean False"},
        {u"IsEmpty(f(1))", "Boolean True"},
        {u"IsNull(f(0))", "Boolean True"},
        {u"IsArray(Array())", "Boolean True"},
        {u"IsObject(f)", "Boolean True"},
        {u"IsObject(1)", "Boolean False"},
        {u"LBound(Array(1, 2))", "Long 0"},
        {u"UBound(Array(1, 2))", "Long 1"},
        {u"UBound(1)", "error 13"},
        {u"UBound(Array(1), 2)", "error 9"},
        {u"Array(1, 2)(1)", "Integer 2"},
        {u"Array(1, 2)(2)", "error 9"},
        {u"RGB(255, 0, 0)", "Long 255"},
        {u"RGB(1, 2, 3)", "Long 197121"},
        {u"RGB(0, 0, 300)", "Long 16711680"},
        {u"RGB(-1, 0, 0)", "error 5"},
        {u"vbCrLf = Chr(13) & Chr(10)", "Boolean True"},
        {u"vbTextCompare", "Integer 1"},
        {u"vbRed", "Long 255"},
        {u"vbObjectError", "Long -2147221504"},
        {u"Len(vbNullChar)", "Long 1"},
    });
}

}  // namespace
}  // namespace korvel::testing

// Operators, precedence, Null and the comparison rules of the language.
// Literals are "hard" operands; f(k) reads a value at run time, the way a
// record field arrives, so it is "soft".
#include "tests/platform/script/ScriptHarness.h"

namespace korvel::testing {
namespace {

// Runs tables of script expressions through a script engine and compares the type and text, or the
// error number, that comes back with the expected string. SetUp fills the list behind `f` by
// position, so an entry inserted in the middle would shift the f(k) used in the tables. Check then
// walks a table and hands its rows to the harness. The test framework builds a new fixture per
// test, so engine, site and values are not shared between tests.
class Operators : public ::testing::Test {
protected:
    void SetUp() override {
        // The list takes over the strings and the array pushed here and frees them in its
        // destructor, so nothing in SetUp clears them.
        auto& v = script.fields.values;
        v.push_back(Text(u"10"));    // f(0)
        v.push_back(Long(10));       // f(1)
        v.push_back(Text(u"abc"));   // f(2)
        v.push_back(Of(VT_NULL));    // f(3)
        VARIANT t = Of(VT_BOOL);
        // VARIANT_TRUE is -1, which is why `f(4) = -1` holds further down while `True = 1` does
        // not.
        t.boolVal = VARIANT_TRUE;
        v.push_back(t);              // f(4)
        v.push_back(Of(VT_EMPTY));   // f(5)
        v.push_back(Real(2.5));      // f(6)
        v.push_back(Text(u"1"));     // f(7)
        v.push_back(Text(u"True"));  // f(8)
        VARIANT big = Of(VT_I8);
        // The value equals the literal in `f(9) = 1`, so the error 458 expected there comes from
        // the type and not from a difference in value.
        big.llVal = 1;
        v.push_back(big);            // f(9): a type the language lacks
        VARIANT bytes = Of(VT_ARRAY | VT_UI1);
        bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
        v.push_back(bytes);          // f(10): a blob
        VARIANT error = Of(VT_ERROR);
        // The code stored here does not show in the results: comparing or adding f(11) is expected
        // to give error 13, a type mismatch.
        error.scode = E_POINTER;
        v.push_back(error);          // f(11): what f gives without a record
    }
    void Check(const std::vector<Case>& cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so one run lists the failing rows of a
        // table, with the expression printed beside them.
        for (const Case& c : cases)
            EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
    }
    ScriptHarness script;
};

// A result keeps the operands' type while it fits and moves to a wider one when it does not: 200 *
// 200 is 40000, past 32767, so Long; CByte(200) + CByte(100) is 300, past 255, so Integer, while 2
// * 3 stays Byte. True counts as -1, hence True + True is -2.
TEST_F(Operators, ArithmeticWidensAndPromotesOnOverflow) {
    Check({
        {u"1 + 2", "Integer 3"},
        {u"32767 + 1", "Long 32768"},
        {u"-32767 - 1", "Integer -32768"},
        {u"200 * 200", "Long 40000"},
        {u"2147483647 + 1", "Double 2147483648"},
        {u"&H7FFFFFFF + 1", "Double 2147483648"},
        {u"CByte(200) + CByte(100)", "Integer 300"},
        {u"CByte(2) * CByte(3)", "Byte 6"},
        {u"1.5 + 1", "Double 2.5"},
        {u"CSng(1.5) + 1", "Single 2.5"},
        {u"CSng(1.5) + 100000", "Double 100001.5"},  // Single with Long needs Double
        {u"CCur(0.1) + CCur(0.2)", "Currency 0.3"},
        {u"CCur(1.5) * 2", "Currency 3"},
        {u"True + True", "Integer -2"},
        {u"-True", "Integer 1"},
        {u"Empty + Empty", "Integer 0"},
        {u"Empty + 5", "Integer 5"},
        {u"Null + 1", "Null"},
        {u"1 - Null", "Null"},
    });
}

TEST_F(Operators, DivisionFamily) {
    Check({
        {u"10 / 4", "Double 2.5"},
        {u"10 / 5", "Double 2"},
        {u"7 \\ 2", "Integer 3"},
        {u"-7 \\ 2", "Integer -3"},
        {u"6.5 \\ 1", "Long 6"},  // operands round half to even
        {u"7.5 \\ 1", "Long 8"},
        {u"7 Mod 3", "Integer 1"},
        {u"-7 Mod 3", "Integer -1"},
        {u"7 Mod -3", "Integer 1"},
        {u"7.5 Mod 2", "Long 0"},
        {u"2 ^ 10", "Double 1024"},
        {u"2 ^ -1", "Double 0.5"},
        {u"1 / 0", "error 11"},
        {u"0 / 0", "error 6"},
        {u"5 \\ 0", "error 11"},
        {u"5 Mod 0", "error 11"},
        {u"2147483648 \\ 1", "error 6"},
        {u"(-8) ^ (1 / 3)", "error 5"},
        {u"10 ^ 400", "error 6"},
    });
}

// `+` joins two texts but adds when one side is a number, so the text must then convert or error
// 13 follows. A date less a date is a Double count of days; a date plus or less a number stays a
// Date, and 0.5 is half a day, hence noon.
TEST_F(Operators, TextAndDatesInArithmetic) {
    Check({
        {u"\"1\" + \"2\"", "String 12"},
        {u"\"1\" + 2", "Double 3"},
        {u"\"1\" * \"2\"", "Double 2"},
        {u"\"abc\" + Empty", "String abc"},
        {u"\"a\" + 2", "error 13"},
        {u"\" 1,000.5 \" + 0", "Double 1000.5"},
        {u"\"$5\" + 0", "Double 5"},
        {u"\"(5)\" + 0", "Double -5"},
        {u"\"5-\" + 0", "Double -5"},
        {u"\"&H10\" + 0", "Double 16"},
        {u"\"1e3\" * 1", "Double 1000"},
        {u"#1/2/2000# - #1/1/2000#", "Double 1"},
        {u"#1/1/2000# + 1", "Date 1/2/2000"},
        {u"#1/1/2000# + 0.5", "Date 1/1/2000 12:00:00 PM"},
        {u"#2000-01-01 13:30# - 1", "Date 12/31/1999 1:30:00 PM"},
        {u"#12/31/9999# + 1", "error 6"},
    });
}

// A hex literal that fits 16 bits is read as a signed Integer, so &HFFFF is 65535 - 65536 = -1;
// the trailing & makes it a Long and keeps 65535. Square brackets quote a name, so `[1 + 2]` is an
// undefined variable and not a sum.
TEST_F(Operators, Literals) {
    Check({
        {u"&HFFFF", "Integer -1"},
        {u"&HFFFF&", "Long 65535"},
        {u"&H8000", "Integer -32768"},
        {u"&H10000", "Long 65536"},
        {u"&HFFFFFFFF", "Long -1"},
        {u"&O17", "Integer 15"},
        {u"40000", "Long 40000"},
        {u"3000000000", "Double 3000000000"},
        {u"1E3", "Double 1000"},
        {u".5", "Double 0.5"},
        {u"\"say \"\"hi\"\"\"", "String say \"hi\""},
        {u"[1 + 2]", "error 500"},
    });
}

// Null counts as empty text unless both sides are Null. `Empty & Empty` is an empty String, and
// the blank after "String" comes from Describe. ChrB(65) and ChrB(0) are the low and high byte of
// one 16-bit unit, 0x0041, which is "A".
TEST_F(Operators, Concatenation) {
    Check({
        {u"1 & 2", "String 12"},
        {u"\"a\" & True", "String aTrue"},
        {u"1.5 & \"\"", "String 1.5"},
        {u"Null & \"a\"", "String a"},
        {u"\"a\" & Null", "String a"},
        {u"Null & Null", "Null"},
        {u"Empty & Empty", "String "},
        {u"#1/2/2000# & \"\"", "String 1/2/2000"},
        {u"LenB(ChrB(65) & ChrB(66))", "Long 2"},  // two odd bytes make one unit
        {u"ChrB(65) & ChrB(0)", "String A"},
    });
}

TEST_F(Operators, PrecedenceFollowsTheLanguage) {
    Check({
        {u"1 + 2 * 3", "Integer 7"},
        {u"(1 + 2) * 3", "Integer 9"},
        {u"10 - 2 - 3", "Integer 5"},
        {u"-2 ^ 2", "Double -4"},
        {u"2 ^ 3 ^ 2", "Double 64"},
        {u"2 * 3 Mod 4", "Integer 2"},
        {u"10 \\ 3 * 2", "Integer 1"},
        {u"5 Mod 3 \\ 2", "Integer 0"},
        {u"1 + 2 & 3 + 4", "String 37"},
        {u"3 & 4 = 34", "Boolean True"},
        {u"Not 1 = 2", "Boolean True"},
        {u"Not True And False", "Boolean False"},
        {u"True Or True And False", "Boolean True"},
        {u"True Xor True Or True", "Boolean False"},
        {u"False Eqv False Xor True", "Boolean False"},
        {u"True Imp False Eqv False", "Boolean True"},
        {u"2 > 1 > 0", "Boolean False"},  // (2 > 1) is -1
        {u"1 + Not 0", "Integer 0"},
    });
}

// Null gives way when the other operand settles the answer: False for And, True for Or, and for
// numbers 0 and -1, whose bits are all clear or all set. 5 leaves some bits open, so `Null And 5`
// stays Null. Numbers combine bit by bit: 3 Eqv 5 is Not (3 Xor 5) = Not 6 = -7.
TEST_F(Operators, LogicAndNull) {
    Check({
        {u"True And Null", "Null"},
        {u"False And Null", "Boolean False"},
        {u"Null And False", "Boolean False"},
        {u"True Or Null", "Boolean True"},
        {u"False Or Null", "Null"},
        {u"Null Xor True", "Null"},
        {u"Not Null", "Null"},
        {u"Null Imp True", "Boolean True"},
        {u"False Imp Null", "Boolean True"},
        {u"True Imp Null", "Null"},
        {u"Null Eqv Null", "Null"},
        {u"5 And 3", "Integer 1"},
        {u"5 Or 3", "Integer 7"},
        {u"5 Xor 3", "Integer 6"},
        {u"3 Eqv 5", "Integer -7"},
        {u"0 Imp 5", "Integer -1"},
        {u"Not 0", "Integer -1"},
        {u"Not 5", "Integer -6"},
        {u"100000 And 1", "Long 0"},
        {u"True And 1", "Integer 1"},
        {u"Null And 0", "Integer 0"},
        {u"Null Or -1", "Integer -1"},
        {u"Null And 5", "Null"},
        {u"\"True\" And True", "Boolean True"},
        {u"2.5 And 3", "Long 2"},
        {u"Not \"a\"", "error 13"},
    });
}

// A literal pulls the fetched operand to its own kind, so f(2), the text "abc", fails against 10
// with error 13. With two fetched operands nothing is converted: text ranks above a number
// whatever its digits, so f(0) and f(1), both showing 10, are unequal.
TEST_F(Operators, ComparisonOfTextAndNumbersDependsOnHardness) {
    Check({
        {u"\"10\" = 10", "Boolean True"},       // literal against literal: as numbers
        {u"\"abc\" = 1", "error 13"},
        {u"f(0) = 10", "Boolean True"},         // fetched text against a literal number
        {u"f(0) < 9", "Boolean False"},
        {u"f(2) = 10", "error 13"},
        {u"f(1) = \"10\"", "Boolean True"},     // fetched number against literal text: as text
        {u"f(1) < \"9\"", "Boolean True"},      // "10" < "9"
        {u"f(6) = \"2.5\"", "Boolean True"},
        {u"f(0) > f(1)", "Boolean True"},       // both fetched: the text is greater
        {u"f(1) < f(0)", "Boolean True"},
        {u"f(1) = f(0)", "Boolean False"},
        {u"f(8) = True", "Boolean True"},       // text against a Boolean goes through CBool
        {u"f(0) = True", "Boolean True"},
        {u"f(4) = \"True\"", "Boolean True"},
        {u"f(4) = -1", "Boolean True"},
        {u"True = 1", "Boolean False"},
        {u"(1 + 1) & \"\" = 2", "Boolean True"},
    });
}

// Empty takes the kind of the other side and so equals both 0 and "". Null makes the comparison
// itself Null, even against itself. Text compares by character code: "a" is 97 and "B" is 66, so
// "a" is not less. `f` without an index stands for the object, which `Is` compares by identity.
TEST_F(Operators, ComparisonOfOtherKinds) {
    Check({
        {u"f(5) = 0", "Boolean True"},
        {u"f(5) = \"\"", "Boolean True"},
        {u"Empty = Empty", "Boolean True"},
        {u"f(5) < 1", "Boolean True"},
        {u"f(3) = 1", "Null"},
        {u"Null = Null", "Null"},
        {u"f(3) <> f(3)", "Null"},
        {u"\"a\" < \"b\"", "Boolean True"},
        {u"\"a\" < \"B\"", "Boolean False"},  // binary comparison
        {u"\"abc\" < \"abcd\"", "Boolean True"},
        {u"\"\" < \"a\"", "Boolean True"},
        {u"#1/1/2000# < #1/2/2000#", "Boolean True"},
        {u"#1/1/2000# = 36526", "Boolean True"},
        {u"CCur(1.1) = 1.1", "Boolean True"},
        {u"2147483647 < 2147483648", "Boolean True"},
        {u"Array(1) = 1", "error 13"},
        {u"f(9) = 1", "error 458"},
        {u"f(10) = 1", "error 13"},
        {u"f(10) = \"\"", "error 13"},
        {u"f(11) = 1", "error 13"},
        {u"f(11) + 1", "error 13"},
        {u"Nothing Is Nothing", "Boolean True"},
        {u"f Is f", "Boolean True"},
        {u"f Is Nothing", "Boolean False"},
        {u"1 Is 1", "error 424"},
    });
}

}  // namespace
}  // namespace korvel::testing

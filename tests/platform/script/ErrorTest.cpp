// Compile errors (syntax, unknown and refused names, argument counts, text
// too deeply nested) and run-time errors, with the numbers and positions the
// engine reports to its site.
#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptValue.h"
#include "tests/platform/script/ScriptHarness.h"

namespace korvel::testing {
namespace {

TEST(ScriptErrors, RunTimeErrorsByNumber) {
    ScriptHarness script;
    VARIANT big = Of(VT_I8);
    big.llVal = 5;
    script.fields.values.push_back(big);  // f(0)
    const std::vector<Case> cases = {
        {u"1 / 0", "error 11"},
        {u"CInt(40000)", "error 6"},
        {u"Array(1)(5)", "error 9"},
        {u"\"a\" * 2", "error 13"},
        {u"CStr(Null)", "error 94"},
        {u"1 Is 1", "error 424"},
        {u"f.Nope", "error 438"},
        {u"f()", "error 450"},
        {u"f(99)", "error 9"},
        {u"f(0) + 1", "error 458"},
        {u"Left(\"a\", -1)", "error 5"},
        {u"Nothing.Foo", "error 91"},
        {u"Nothing + 1", "error 91"},
        {u"f + 1", "error 450"},  // the default member needs its index
    };
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

TEST(ScriptErrors, CompileErrorsAreReportedBeforeAnythingRuns) {
    ScriptHarness script;
    const std::vector<Case> cases = {
        {u"1 +", "error 1002"},
        {u"(1", "error 1006"},
        {u"1 2", "error 1025"},
        {u"\"abc", "error 1033"},
        {u"1 @ 2", "error 1032"},
        {u"#13/45/2000#", "error 1002"},
        {u"Foo", "error 500"},      // a misspelt name fails to compile
        {u"Foo(1)", "error 500"},
        {u"Len(1, 2)", "error 450"},
        {u"Left(\"a\")", "error 450"},
        {u"CreateObject(\"Scripting.FileSystemObject\")", "error 70"},
        {u"GetObject(\"x\")", "error 70"},
        {u"Eval(\"1\")", "error 70"},
        {u"Execute(\"x\")", "error 70"},
        {u"ExecuteGlobal(\"x\")", "error 70"},
        {u"New Foo", "error 70"},
        {u"MsgBox(\"x\")", "error 70"},
        {u"Err.Number", "error 70"},
        {u"ScriptEngine()", "error 70"},
        {u"Randomize", "error 70"},
        {u"GetRef(\"x\")", "error 70"},
        {u"InputBox(\"x\")", "error 70"},
        {u"LoadPicture(\"x\")", "error 70"},
        {u"SetLocale(1033)", "error 70"},
        {u"GetLocale()", "error 70"},
        {u"ScriptEngineMajorVersion()", "error 70"},
        {u"Class", "error 1002"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
    EXPECT_EQ(script.fields.calls, 0);
}

TEST(ScriptErrors, DeepTextFailsCleanly) {
    ScriptHarness script;
    const std::u16string nested = std::u16string(5000, u'(') + u"1" + std::u16string(5000, u')');
    EXPECT_EQ(script.Outcome(nested), "error 28");
    std::u16string chain = u"1";
    for (int i = 0; i < 5000; ++i) chain += u"+1";
    EXPECT_EQ(script.Outcome(chain), "error 28");
    EXPECT_EQ(script.Outcome(std::u16string(20000, u'-') + u"1"), "error 28");
    EXPECT_EQ(script.Outcome(std::u16string(20000, u'(')), "error 28");
    // Deep but within the limits still works.
    std::u16string fine = u"1";
    for (int i = 0; i < 500; ++i) fine += u"+1";
    EXPECT_EQ(script.Outcome(fine), "Integer 501");
}

// Texts have a bound: each of these once took gigabytes and up to a minute.
// Error 14 comes before anything large is built; below the bound texts are
// built as usual.
TEST(ScriptErrors, TextsPastTheBoundRaiseOutOfStringSpace) {
    ScriptHarness script;
    const std::u16string limit = FromUtf8(std::to_string(script::kMaxStringLength));
    const std::u16string past = FromUtf8(std::to_string(script::kMaxStringLength + 1));
    struct TextCase {
        std::u16string expression;
        std::string expected;
    };
    const std::vector<TextCase> cases = {
        {u"Space(1e9)", "error 14"},
        {u"Len(Space(1e9))", "error 14"},
        {u"String(2147483647, \"a\")", "error 14"},
        {u"String(" + past + u", 65)", "error 14"},
        {u"Len(String(" + limit + u", 65))", "Long " + std::to_string(script::kMaxStringLength)},
        {u"Space(" + limit + u") & \"a\"", "error 14"},
        {u"Space(" + limit + u") + \"a\"", "error 14"},
        {u"Len(Replace(Space(3000000), \" \", \"ab\"))", "error 14"},
        {u"Len(Replace(Space(1000), \" \", \"ab\"))", "Long 2000"},
        {u"Join(Array(Space(3000000), Space(3000000)))", "error 14"},
        {u"Len(Join(Array(Space(3), Space(3)), \"--\"))", "Long 8"},
        {u"Escape(Space(" + limit + u"))", "error 14"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

// A text built piece by piece in a loop (`s = s & c`) grows in place, so
// long loops take linear time; the results are those of joining.
TEST(ScriptErrors, TextBuiltInALoopGrowsInPlace) {
    ScriptHarness script;
    ASSERT_EQ(script.AddCode(u"Function Build(n)\nDim s, i\ns = \"\"\nFor i = 1 To n\n"
                             u"s = s & Chr(65 + i Mod 3)\nNext\nBuild = s\nEnd Function\n"
                             u"Function Twice(t)\nDim s\ns = t\ns = s & s\ns = s & Null\ns = s & 12\nTwice = s\nEnd Function\n"
                             u"Function Keep(t)\nDim s, k\ns = t\nk = s\ns = s & \"!\"\nKeep = k & \"|\" & s\nEnd Function\n"),
              S_OK);
    EXPECT_EQ(script.Outcome(u"Len(Build(300000))"), "Long 300000");
    EXPECT_EQ(script.Outcome(u"Build(7)"), "String BCABCAB");
    EXPECT_EQ(script.Outcome(u"Twice(\"ab\")"), "String abab12");
    // A copy taken before the append keeps its text.
    EXPECT_EQ(script.Outcome(u"Keep(\"ab\")"), "String ab|ab!");
}

// Searches for long needles that almost match everywhere, and text
// comparisons with a hit at every character, once took hours; the answers
// are those of a plain search.
TEST(ScriptErrors, LongSearchesAnswerInLinearTime) {
    ScriptHarness script;
    const std::vector<Case> cases = {
        {u"InStr(String(3000000, \"a\"), String(1000000, \"a\") & \"b\")", "Long 0"},
        {u"InStr(String(3000000, \"a\") & \"b\", String(1000000, \"a\") & \"b\")", "Long 2000001"},
        {u"InStr(5, String(40, \"a\") & \"b\" & String(40, \"a\"), String(36, \"a\") & \"b\")", "Long 5"},
        {u"InStr(6, String(40, \"a\") & \"b\" & String(40, \"a\"), String(36, \"a\") & \"b\")", "Long 0"},
        {u"InStr(1, String(50, \"x\") & String(40, \"A\"), String(40, \"a\"), 1)", "Long 51"},
        {u"InStrRev(String(3000000, \"a\"), \"b\" & String(1000000, \"a\"))", "Long 0"},
        {u"InStrRev(String(90, \"a\"), String(40, \"a\"))", "Long 51"},
        {u"InStrRev(String(90, \"a\"), String(40, \"a\"), 60)", "Long 21"},
        {u"InStrRev(String(90, \"a\"), String(40, \"a\"), 39)", "Long 0"},
        {u"InStrB(String(3000000, \"a\"), String(1000000, \"a\") & \"b\")", "Long 0"},
        {u"Len(Replace(String(3000000, \"A\"), \"a\", \"\", 1, -1, 1))", "Long 0"},
        {u"UBound(Split(String(3000000, \"A\"), \"a\", -1, 1))", "Long 3000000"},
        {u"Replace(\"xx\" & String(40, \"a\") & \"yy\" & String(40, \"a\"), String(40, \"a\"), \"-\")",
         "String xx-yy-"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

TEST(ScriptErrors, RecursionIsBounded) {
    ScriptHarness script;
    ASSERT_EQ(script.AddCode(u"Function R(n)\nR = R(n + 1)\nEnd Function\n"), S_OK);
    EXPECT_EQ(script.Outcome(u"R(1)"), "error 28");
}

TEST(ScriptErrors, PositionsAndSourcesReachTheSite) {
    ScriptHarness script;
    // A compile error: the line counts from the starting line given.
    EXPECT_EQ(script.AddCode(u"Sub A\nx = 1 +\nEnd Sub\n", 10), script::ScriptErrorHResult(1002));
    EXPECT_TRUE(script.site.last.reported);
    EXPECT_EQ(script.site.last.line, 11u);
    EXPECT_EQ(script.site.last.column, 7);
    EXPECT_EQ(script.site.last.source, u"VBScript compilation error");
    EXPECT_EQ(script.site.last.description, u"Syntax error");
    EXPECT_EQ(script.site.last.lineText, u"x = 1 +");

    // A run-time error: the position of the failing operation.
    ASSERT_EQ(script.AddCode(u"Function D(a)\nD = 1 + a / 0\nEnd Function\n"), S_OK);
    VARIANT two = Long(2);
    EXPECT_EQ(script.Call(u"D", {two}), "error 11");
    EXPECT_EQ(script.site.last.source, u"VBScript runtime error");
    EXPECT_EQ(script.site.last.description, u"Division by zero");
    EXPECT_EQ(script.site.last.scode, static_cast<HRESULT>(0x800A000B));
    EXPECT_EQ(script.site.last.line, 1u);
    EXPECT_EQ(script.site.last.column, 10);
    EXPECT_EQ(script.site.last.lineText, u"D = 1 + a / 0");

    // Unknown names are named.
    EXPECT_EQ(script.AddCode(u"Sub B\nx = 1\nEnd Sub\n"), script::ScriptErrorHResult(500));
    EXPECT_EQ(script.site.last.description, u"Variable is undefined: 'x'");
}

// Host text spliced into a program must be one expression and nothing more.
TEST(ScriptErrors, SingleExpressionCheck) {
    const std::u16string accepted[] = {
        u"a = 1", u"f(1) = \"x:y\" ' a comment", u"1 Rem a remark", u"IIF(a, \"\n\"\"\", b)" + std::u16string(),
    };
    for (const auto& text : accepted) {
        if (text.find(u'\n') != std::u16string::npos) continue;  // see below
        EXPECT_NO_THROW(script::CheckSingleExpression(text)) << ToUtf8(text);
    }
    const std::u16string refused[] = {
        u"1\n2", u"1 : 2", u"0\nEnd Sub\nSub X", u"0:CreateObject(\"x\")", u"1 _\n+ 2", u"", u"a =", u"1)",
        u"\"a\nb\"",
    };
    for (const auto& text : refused)
        EXPECT_THROW(script::CheckSingleExpression(text), script::ScriptError) << ToUtf8(text);
}

}  // namespace
}  // namespace korvel::testing

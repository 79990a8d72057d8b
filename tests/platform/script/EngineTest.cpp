// The engine as a host drives it: named items fetched through the site,
// procedures added and called through the engine's dispatch object,
// redefinition, cloning, states; and the expression host's own program
// (IIF and PCase) run as program text.
#include "tests/platform/script/ScriptHarness.h"

namespace korvel::testing {
namespace {

// IIF stands on one line, with its End If and End Function, so the parser must accept a block
// without line breaks. PCase capitalises the first character, then looks at the character before
// each later one: after a blank, CR or LF it writes upper case, otherwise lower case.
constexpr char16_t kHostProgram[] =
    u"function IIF(cond, val1, val2) if cond then IIF = val1 else IIF = val2 end if end function\n"
    u"function PCase(str)\nif Len(str) <= 0 then\nPCase = str\nexit function\nend if\ndim s, i, l, c\n"
    u"s = ucase(left(str,1))\nl = len(str)\nfor i=2 to l\nc = mid(str,i-1,1)\n"
    u"if c = \" \" or c = chr(13) or c = chr(10) then\ns = s & ucase(mid(str,i,1))\nelse\n"
    u"s = s & lcase(mid(str,i,1))\nend if\nnext\nPCase = s\nend function\n";

TEST(ScriptEngine, RunsTheHostProgram) {
    ScriptHarness script;
    // Null serves as f(0). Since Null <= 0 is not true, PCase(f(0)) does not take the early exit
    // and ends in error 94.
    script.fields.values.push_back(Of(VT_NULL));
    ASSERT_EQ(script.AddCode(kHostProgram), S_OK);
    // PCase(Empty) leaves through the early exit, which returns the argument untouched, so the
    // outcome is Empty and not a String. A Null condition counts as false in IIF, while a text
    // that is no Boolean raises 13.
    const std::vector<Case> cases = {
        {u"PCase(\"hello wORLD\")", "String Hello World"},
        {u"PCase(\"a\" & vbCrLf & \"bC\")", "String A\r\nBc"},
        {u"PCase(\"\")", "String "},
        {u"PCase(Empty)", "Empty"},
        {u"PCase(123)", "String 123"},
        {u"PCase(f(0))", "error 94"},
        {u"IIF(True, 1, 2)", "Integer 1"},
        {u"IIF(1 > 2, \"a\", \"b\")", "String b"},
        {u"IIF(Null, 1, 2)", "Integer 2"},
        {u"IIF(\"x\", 1, 2)", "error 13"},
        {u"IIF(0 = 0, 0, 1 / 0)", "error 11"},  // every argument is evaluated
        {u"iif(5, \"y\", \"n\")", "String y"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.Outcome(c.expression), c.expected) << ToUtf8(c.expression);
}

TEST(ScriptEngine, ProceduresThroughTheDispatchObject) {
    ScriptHarness script;
    ASSERT_EQ(script.AddCode(u"Function Twice(x)\nTwice = x * 2\nEnd Function\n"
                             u"Function Sum(n)\nDim i, t\nt = 0\nFor i = 1 To n\nt = t + i\nNext\nSum = t\nEnd Function\n"
                             u"Function Down()\nDim i, t\nt = \"\"\nFor i = 3 To 1 Step -1\nt = t & i\n"
                             u"If i = 2 Then Exit For\nNext\nDown = t\nEnd Function\n"
                             u"Function Grade(x)\nIf x > 90 Then\nGrade = \"A\"\nElseIf x > 80 Then\nGrade = \"B\"\n"
                             u"Else\nGrade = \"C\"\nEnd If\nEnd Function\n"
                             u"Sub Nothing1\nEnd Sub\n"),
              S_OK);
    EXPECT_EQ(script.Call(u"Twice", {Long(21)}), "Long 42");
    // Names ignore case. The sum stays an Integer because both the counter and t start as
    // Integers, although the limit is passed as a Long.
    EXPECT_EQ(script.Call(u"SUM", {Long(100)}), "Integer 5050");
    // The loop appends 3, then 2, and leaves before 1.
    EXPECT_EQ(script.Call(u"Down"), "String 32");
    EXPECT_EQ(script.Call(u"Grade", {Long(85)}), "String B");
    EXPECT_EQ(script.Call(u"Grade", {Long(20)}), "String C");
    // A Sub has no return value, so the caller receives Empty.
    EXPECT_EQ(script.Call(u"Nothing1"), "Empty");
    EXPECT_EQ(script.Call(u"Missing"), "unknown name");

    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(script.engine->GetScriptDispatch(nullptr, dispatch.put()), S_OK);
    // LPOLESTR points to writable characters, so the name lives in a string of its own instead of
    // a literal.
    std::u16string name = u"Twice";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // Twice has one parameter; calling it with none must be refused with an error code, not run
    // with a missing value.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST(ScriptEngine, LaterDefinitionsReplaceEarlierOnes) {
    ScriptHarness script;
    ASSERT_EQ(script.AddCode(u"Function G()\nG = 1\nEnd Function\nFunction UsesG()\nUsesG = G() + 10\nEnd Function\n"),
              S_OK);
    EXPECT_EQ(script.Call(u"UsesG"), "Integer 11");
    ASSERT_EQ(script.AddCode(u"Function G()\nG = 2\nEnd Function\n"), S_OK);
    EXPECT_EQ(script.Call(u"G"), "Integer 2");
    // UsesG was compiled against the first G, yet now returns 2 + 10: the procedure is looked up
    // by name when the call runs.
    EXPECT_EQ(script.Call(u"UsesG"), "Integer 12");
    // A block that fails to compile changes nothing.
    EXPECT_NE(script.AddCode(u"Function G()\nG = 3 +\nEnd Function\n"), S_OK);
    EXPECT_EQ(script.Call(u"G"), "Integer 2");
    // Two definitions in one block are an error.
    EXPECT_EQ(script.AddCode(u"Sub H\nEnd Sub\nSub h\nEnd Sub\n"), script::ScriptErrorHResult(1041));
}

TEST(ScriptEngine, NamedItemsComeFromTheSiteOnce) {
    ScriptHarness script;
    script.fields.values.push_back(Long(7));
    EXPECT_EQ(script.Outcome(u"f(0) + f(0)"), "Long 14");
    EXPECT_EQ(script.Outcome(u"f(0)"), "Long 7");
    // Three uses of f in two expressions cost one request, since the engine keeps the object the
    // site gave it.
    EXPECT_EQ(script.site.itemRequests, 1);
    EXPECT_EQ(script.Outcome(u"f.Count"), "Long 1");
    // Without an object for the name the script fails with 424.
    script.site.item = nullptr;
    // Going back to the initialized state makes the engine let go of the kept object. Without this
    // step f(0) could still be answered from it.
    ASSERT_EQ(script.engine->SetScriptState(SCRIPTSTATE_INITIALIZED), S_OK);
    EXPECT_EQ(script.Outcome(u"f(0)"), "error 424");
}

// A clone takes over code and item names but neither the site nor the objects behind the names. It
// needs its own site and must be connected before it can run anything.
TEST(ScriptEngine, CloneCarriesCodeAndItems) {
    ScriptHarness script;
    script.fields.values.push_back(Long(5));
    ASSERT_EQ(script.AddCode(u"Function Plus(x)\nPlus = x + f(0)\nEnd Function\n"), S_OK);
    ComPtr<IActiveScript> clone;
    ASSERT_EQ(script.engine->Clone(clone.put()), S_OK);
    TestSite site;
    ValueList other;
    other.values.push_back(Long(100));
    site.item = &other;
    ASSERT_EQ(clone->SetScriptSite(&site), S_OK);
    ASSERT_EQ(clone->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(clone->GetScriptDispatch(nullptr, dispatch.put()), S_OK);
    std::u16string name = u"Plus";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    VARIANT arg = Long(1);
    // One positional argument and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(Describe(result), "Long 101");  // the clone's own site supplied f
    // The original still reads its own list: 1 + 5 = 6, against 1 + 100 in the clone.
    EXPECT_EQ(script.Call(u"Plus", {Long(1)}), "Long 6");
    // The dispatch object is released before its engine closes. Close must come before the end of
    // the test, because site and other are destroyed ahead of clone, which was declared first.
    dispatch = nullptr;
    clone->Close();
}

TEST(ScriptEngine, StatesAndClose) {
    ScriptHarness script;
    SCRIPTSTATE state;
    ASSERT_EQ(script.engine->GetScriptState(&state), S_OK);
    EXPECT_EQ(state, SCRIPTSTATE_CONNECTED);
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_FALSE(script.site.states.empty());
    EXPECT_EQ(script.site.states.back(), SCRIPTSTATE_CONNECTED);
    // Closing is reported to the site like any other state change. From then on, adding code and
    // asking for the dispatch object both fail with E_UNEXPECTED.
    ASSERT_EQ(script.engine->Close(), S_OK);
    EXPECT_EQ(script.site.states.back(), SCRIPTSTATE_CLOSED);
    EXPECT_EQ(script.AddCode(u"Sub A\nEnd Sub\n"), E_UNEXPECTED);
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(script.engine->GetScriptDispatch(nullptr, dispatch.put()), E_UNEXPECTED);
    ComPtr<IActiveScript> unused;
    // The first argument is the class wanted. IID_IDispatch names no script engine, so creation is
    // refused.
    EXPECT_EQ(CreateScriptEngine(IID_IDispatch, IID_IActiveScript, reinterpret_cast<void**>(unused.put())),
              CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace korvel::testing

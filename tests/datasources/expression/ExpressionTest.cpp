// Compiled expressions over one record: compiling (and refusing anything but
// one expression), evaluating as a condition and as text, the object `f`,
// the engine's move to another thread, and the two holders layers and
// renderer features keep.
#include "datasources/expression/CExprProcessor.h"
#include "datasources/expression/CExprResImpl.h"
#include "datasources/expression/CScriptEngine.h"
#include "datasources/expression/FeatureExpression.h"
#include "datasources/expression/FieldOrExpression.h"
#include "tests/datasources/expression/RecordFixture.h"

#include <thread>

namespace korvel {
namespace {

using namespace testsupport;

constexpr char16_t kCity[] = u"\u0413\u043E\u0440\u043E\u0434";  // a Cyrillic field name

class Expressions : public ::testing::Test {
protected:
    void SetUp() override {
        VARIANT decimal = RealValue(12.5);
        VariantChangeType(&decimal, &decimal, 0, VT_DECIMAL);
        VARIANT big = TypedValue(VT_I8);
        big.llVal = 7;
        record.Add(u"NAME", TextValue(u"Wake"))             // 0
            .Add(u"POP", LongValue(1000))                   // 1
            .Add(u"AREA", RealValue(0.5))                   // 2
            .Add(u"NOTE", TypedValue(VT_NULL))              // 3
            .Add(u"BLANK", TypedValue(VT_EMPTY))            // 4
            .Add(u"DEC", decimal)                           // 5
            .Add(u"BIG", big)                               // 6
            .Add(kCity, TextValue(u"\u041C\u043E\u0441\u043A\u0432\u0430"))  // 7
            .Add(u"TITLE", TextValue(u"new  hanover\ncounty"));           // 8
        record.featureId = 42;
    }

    // "error" when it does not compile, "none" when the evaluation answers
    // 0, else "true" or "false".
    std::string Condition(const std::u16string& text) {
        ComPtr<IExpression> e(new CExprProcessor);
        if (FAILED(e->Compile(&record, text.c_str()))) return "error";
        int value = -5;
        if (!e->EvaluateBool(&record, &value)) return "none";
        return value == 1 ? "true" : value == 0 ? "false" : "bad";
    }
    // "error", "none", or the text.
    std::string Text(const std::u16string& text) {
        ComPtr<IExpression> e(new CExprProcessor);
        if (FAILED(e->Compile(&record, text.c_str()))) return "error";
        CIStr out(u"unchanged");
        if (!e->EvaluateString(&record, &out)) return "none";
        return ToUtf8(out.Text());
    }

    FakeRecord record;
};

struct Case {
    std::u16string text;
    const char* expected;
};

TEST_F(Expressions, ConditionsOverTheRecord) {
    const Case cases[] = {
        {u"POP > 500", "true"},
        {u"POP > 500 And AREA > 1", "false"},
        {u"NAME = \"Wake\"", "true"},
        {u"name = \"wake\"", "false"},  // text compares as binary
        {u"POP = \"1000\"", "true"},    // a field number against literal text: as text
        {u"NAME > 5", "none"},          // a field text against a number: 13
        {u"LIKE(NAME, \"w?KE\")", "true"},
        {u"LIKE (NAME, \"w*\")", "error"},  // LIKE( only: a lone LIKE is no name the language knows
        {u"Not LIKE(NAME, \"x*\")", "true"},
        {u"LIKE(POP, \"1*\")", "true"},  // converted to text
        {u"LIKE(BLANK, \"\")", "true"},  // Empty is ""
        {u"LIKE(NOTE, \"*\")", "none"},  // Null raises 13
        {u"FEATUREID = 42", "true"},
        {u"featureid Mod 2 = 0", "true"},
        {u"DEC = 12.5", "true"},        // decimals arrive as doubles
        {u"BIG = 7", "none"},           // a type the language lacks: 458
        {u"NOTE = 1", "none"},          // Null is no condition
        {u"IsNull(NOTE)", "true"},
        {u"BLANK = 0 And BLANK = \"\"", "true"},
        {u"POP", "none"},               // a number is no condition
        {u"POP / 0 > 1", "none"},       // run-time error 11
        {u"IIF(POP > 5, AREA < 1, False)", "true"},
        {u"IIF(POP = 0, 0, AREA / POP) > 0", "true"},
        {u"IIF(AREA = 0.5, True, 1 / 0)", "none"},  // every argument is evaluated
        {u"PCase(NAME) = \"Wake\"", "true"},
        {std::u16string(kCity) + u" = \"\u041C\u043E\u0441\u043A\u0432\u0430\"", "true"},
        {u"Len(NAME) = 4 And UCase(Left(NAME, 1)) = \"W\"", "true"},
        {u"POP > 500 ' a remark", "true"},
        {u"Foo(POP)", "error"},         // misspelt functions fail to compile
        {u"MISSING > 1", "error"},      // so do names of no field
        {u"POP >", "error"},
    };
    for (const auto& c : cases) EXPECT_EQ(Condition(c.text), c.expected) << ToUtf8(c.text);
}

TEST_F(Expressions, TextResults) {
    const Case cases[] = {
        {u"NAME & \"!\"", "Wake!"},
        {u"POP + 1", "1001"},
        {u"POP / 3", "333.333333333333"},
        {u"AREA", "0.5"},
        {u"POP > 5", "-1"},   // Booleans convert without words
        {u"POP < 5", "0"},
        {u"#1/2/2000#", "1/2/2000"},
        {u"PCase(TITLE)", "New  Hanover\nCounty"},
        {u"PCase(\"\")", ""},
        {u"NOTE & \"\"", ""},
        {u"NOTE", "none"},    // Null gives no text
        {u"BLANK", "none"},   // nor does Empty
        {u"PCase(NOTE)", "none"},
        {u"CStr(NOTE)", "none"},
        {u"FEATUREID", "42"},
        {u"IIF(POP > 5, \"big\", \"small\")", "big"},
        {u"Split(TITLE, vbLf)(1)", "county"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.text), c.expected) << ToUtf8(c.text);
}

// Host text goes into the program unchecked in the original; here nothing
// but one expression compiles, and nothing reaches outside the record.
TEST_F(Expressions, OnlyOneExpressionCompiles) {
    const std::u16string refused[] = {
        u"0\nEnd Sub\nSub Other",
        u"0\r\nf.Result = True",
        u"0 : f.Result = True",
        u"True\nEnd Sub\nFunction PCase(s)\nPCase = 1\nEnd Function\nSub X",
        u"1 _\n+ 2",
        u"CreateObject(\"WScript.Shell\").Run(\"sh\")",
        u"GetObject(\"x\")",
        u"Eval(\"1\")",
        u"Execute(\"f.Result = 1\")",
        u"ExecuteGlobal(\"x\")",
        u"GetRef(\"PCase\")",
        u"New RegExp",
        u"Err.Number = 0",
        u"NAME = \"a\nb\"",
        u"0 ' fine so far\nEnd Sub",
    };
    for (const auto& text : refused) {
        ComPtr<IExpression> e(new CExprProcessor);
        EXPECT_TRUE(FAILED(e->Compile(&record, text.c_str()))) << ToUtf8(text);
        // The processor stays usable.
        ASSERT_EQ(e->Compile(&record, u"POP > 5"), S_OK);
        int value = 0;
        EXPECT_EQ(e->EvaluateBool(&record, &value), 1);
        EXPECT_EQ(value, 1);
    }
}

TEST_F(Expressions, CompileFailuresAndTheirTexts) {
    ComPtr<IExpression> e(new CExprProcessor);
    EXPECT_EQ(e->Compile(&record, u""), E_INVALIDARG);
    EXPECT_EQ(e->Compile(&record, nullptr), E_INVALIDARG);

    EXPECT_TRUE(FAILED(e->Compile(&record, u"POP >")));
    CIStr text;
    ASSERT_EQ(e->GetErrorText(&text), 1);
    EXPECT_EQ(text.Text(), u"\nObject: Syntax error\nSrc: VBScript compilation error\n");

    EXPECT_TRUE(FAILED(e->Compile(&record, u"0 : 1")));
    e->GetErrorText(&text);
    EXPECT_EQ(text.Text().rfind(u"\nObject: ", 0), 0u) << ToUtf8(text.Text());

    EXPECT_TRUE(FAILED(e->Compile(&record, u"Foo(1)")));
    e->GetErrorText(&text);
    EXPECT_NE(text.Text().find(u"Foo"), std::u16string::npos) << ToUtf8(text.Text());
}

TEST_F(Expressions, RunTimeErrorsReportTheirNumberAndLine) {
    ComPtr<IExpression> e(new CExprProcessor);
    ASSERT_EQ(e->Compile(&record, u"POP / 0 > 1"), S_OK);
    int value = 0;
    EXPECT_EQ(e->EvaluateBool(&record, &value), 0);
    CIStr text;
    e->GetErrorText(&text);
    EXPECT_EQ(text.Text(), u"Division by zero\nSrc: VBScript runtime error\nLine:1 Error:0 Scode:800a000b\n");

    // The next good record runs again.
    ASSERT_EQ(e->Compile(&record, u"POP > 5"), S_OK);
    EXPECT_EQ(e->EvaluateBool(&record, &value), 1);
}

TEST_F(Expressions, OneCompileServesManyRecords) {
    ComPtr<IExpression> e(new CExprProcessor);
    ASSERT_EQ(e->Compile(&record, u"POP Mod 3 = 0 And LIKE(NAME, \"W*\")"), S_OK);
    const int reads = record.nameReads;
    int matched = 0;
    for (int32_t pop = 0; pop < 300; ++pop) {
        record.Set(1, LongValue(pop));
        int value = 0;
        ASSERT_EQ(e->EvaluateBool(&record, &value), 1);
        matched += value;
    }
    EXPECT_EQ(matched, 100);
    EXPECT_EQ(record.nameReads, reads);  // field names are resolved once, at compile time
}

TEST_F(Expressions, TheRecordObject) {
    CExprResImpl* f = new CExprResImpl;
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(f->GetDispatch(&dispatch), S_OK);
    void* self = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IExprResult, &self), S_OK);
    EXPECT_EQ(self, static_cast<IExprResultExt*>(f));
    EXPECT_EQ(f->QueryInterface(IID_IDispatch, &self), S_OK);
    EXPECT_EQ(self, dispatch);
    self = &self;
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, &self), E_NOINTERFACE);
    EXPECT_EQ(self, nullptr);

    // FLD: no record, an index out of range, a decimal, the feature id.
    VARIANT v = f->FLD(0);
    EXPECT_EQ(v.vt, VT_ERROR);
    EXPECT_EQ(v.scode, E_POINTER);
    f->SetRecord(&record);
    v = f->FLD(9);
    EXPECT_EQ(v.vt, VT_ERROR);
    EXPECT_EQ(v.scode, E_OUTOFMEMORY);
    v = f->FLD(-1);
    EXPECT_EQ(v.scode, E_OUTOFMEMORY);
    v = f->FLD(5);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 12.5);
    v = f->FLD(kFeatureIdField);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 42);

    // The same members by name through the dispatch object.
    std::u16string name = u"like";
    LPOLESTR names[] = {name.data()};
    DISPID id = -1;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 2);
    VARIANT args[2] = {TextValue(u"a*"), TextValue(u"ABC")};  // reversed: pattern last
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    VARIANT index = LongValue(0);
    DISPPARAMS one{&index, nullptr, 1, 0};
    ASSERT_EQ(dispatch->Invoke(0, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    VariantClear(&result);
    // RESULT is put only.
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    VARIANT stored = TextValue(u"kept");
    EXPECT_EQ(f->SetResult(stored), S_OK);
    VariantClear(&stored);
    EXPECT_EQ(f->GetResult(nullptr), E_POINTER);
    ASSERT_EQ(f->GetResult(&result), S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"kept");
    VariantClear(&result);
    f->Delete();
}

// The engine belongs to the thread that ran it last: a run from another
// thread clones it there, and running on the first thread again clones back.
TEST_F(Expressions, RunsMoveTheEngineBetweenThreads) {
    CExprResImpl* f = new CExprResImpl;
    IDispatch* dispatch = nullptr;
    f->GetDispatch(&dispatch);
    {
        CScriptEngine engine;
        ASSERT_EQ(engine.Start(), S_OK);
        ASSERT_EQ(engine.AddNamedItem(u"f", dispatch, SCRIPTITEM_ISVISIBLE), S_OK);
        std::u16string error;
        ASSERT_EQ(engine.AddCode(CExprProcessor::ProgramText(u"f(1) + 1"), error), S_OK);
        const auto main = std::this_thread::get_id();
        EXPECT_EQ(engine.Owner(), main);

        const auto run = [&] {
            f->SetRecord(&record);
            const HRESULT hr = engine.Execute(u"Expr", error);
            f->SetRecord(nullptr);
            VARIANT out;
            f->GetResult(&out);
            const int32_t value = out.vt == VT_I4 ? out.lVal : -1;
            VariantClear(&out);
            return SUCCEEDED(hr) ? value : -2;
        };
        EXPECT_EQ(run(), 1001);
        std::thread::id other;
        std::thread worker([&] {
            EXPECT_EQ(run(), 1001);
            other = std::this_thread::get_id();
        });
        worker.join();
        EXPECT_EQ(engine.Owner(), other);
        EXPECT_EQ(run(), 1001);
        EXPECT_EQ(engine.Owner(), main);

        // A name registered twice keeps the first object.
        EXPECT_EQ(engine.AddNamedItem(u"F", nullptr, SCRIPTITEM_ISVISIBLE), S_OK);
        EXPECT_EQ(run(), 1001);
    }
    f->Delete();
}

TEST_F(Expressions, ProcessorFromAnotherThread) {
    ComPtr<IExpression> e(new CExprProcessor);
    ASSERT_EQ(e->Compile(&record, u"NAME & POP"), S_OK);
    std::string results[3];
    const auto text = [&](std::string& out) {
        CIStr s;
        out = e->EvaluateString(&record, &s) ? ToUtf8(s.Text()) : "none";
    };
    text(results[0]);
    std::thread([&] { text(results[1]); }).join();
    text(results[2]);
    for (const auto& r : results) EXPECT_EQ(r, "Wake1000");
}

TEST_F(Expressions, FieldOrExpressionHolder) {
    FieldOrExpression holder;
    int value = -1;
    CIStr text;
    EXPECT_EQ(holder.Compile(&record), 1);  // nothing to compile
    EXPECT_EQ(holder.EvaluateBool(&record, &value), 0);

    holder.SetFieldName(u"NAME");
    EXPECT_FALSE(holder.HasExpression());
    EXPECT_EQ(holder.EvaluateString(&record, &text), 0);

    // Compiled on first use against the record's own fields.
    holder.SetExpression(u"POP > 500");
    EXPECT_TRUE(holder.FieldName().empty());
    EXPECT_FALSE(holder.IsCompiled());
    ASSERT_EQ(holder.EvaluateBool(&record, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(holder.IsCompiled());
    IExpression* const first = holder.Expression();

    // A new text goes to the same processor and replaces the program.
    holder.SetExpression(u"POP > 5000");
    ASSERT_EQ(holder.EvaluateBool(&record, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(holder.Expression(), first);
    holder.SetExpression(u"NAME & \"!\"");
    ASSERT_EQ(holder.EvaluateString(&record, &text), 1);
    EXPECT_EQ(text.Text(), u"Wake!");

    // A text that does not compile answers 0, and keeps failing.
    holder.SetExpression(u"POP >");
    EXPECT_EQ(holder.EvaluateBool(&record, &value), 0);
    EXPECT_EQ(holder.Compile(&record), 0);
    EXPECT_FALSE(holder.IsCompiled());

    // Clear drops the processor and keeps the texts.
    holder.SetExpression(u"POP > 1");
    EXPECT_EQ(holder.Compile(&record), 1);
    holder.Clear();
    EXPECT_FALSE(holder.HasExpression());
    EXPECT_EQ(holder.Expression(), nullptr);
    EXPECT_EQ(holder.ExpressionText(), u"POP > 1");
    EXPECT_EQ(holder.EvaluateBool(&record, &value), 0);
}

// A layer's filter and label text are tested for every record of every
// render: a text that does not compile must fail once, not once per record,
// until the text changes.
TEST_F(Expressions, LayerTextThatDoesNotCompileIsCompiledOnce) {
    for (const char16_t* bad : {u"POP >", u"Foo(POP)", u"0 : 1", u"NOPE = 1"}) {
        FieldOrExpression holder;
        holder.SetExpression(bad);
        record.nameReads = 0;
        int value = -1;
        CIStr text;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(holder.EvaluateBool(&record, &value), 0) << ToUtf8(bad);
            EXPECT_EQ(holder.EvaluateString(&record, &text), 0) << ToUtf8(bad);
            EXPECT_EQ(holder.Compile(&record), 0) << ToUtf8(bad);
        }
        EXPECT_LE(record.nameReads, record.GetFieldCount()) << ToUtf8(bad) << ": compiled more than once";

        // A new text, even the same one set again, is compiled afresh.
        holder.SetExpression(u"POP > 500");
        ASSERT_EQ(holder.EvaluateBool(&record, &value), 1);
        EXPECT_EQ(value, 1);
        holder.SetExpression(bad);
        EXPECT_EQ(holder.Compile(&record), 0);
        holder.SetFieldName(u"NAME");
        holder.SetExpression(u"POP > 5000");
        EXPECT_EQ(holder.Compile(&record), 1);
    }
}

// In the original a Feature whose expression did not compile was tested
// as a value feature holding Empty, and so styled every record, compiling
// again for each one.
TEST_F(Expressions, FeatureWithABadExpressionMatchesNothingAndCompilesOnce) {
    for (const char16_t* bad : {u"POP >", u"Foo(POP)", u"0 : 1", u"NOPE = 1"}) {
        FeatureExpression feature;
        feature.SetText(bad);
        record.nameReads = 0;
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(feature.Matches(&record)) << ToUtf8(bad);
        EXPECT_TRUE(feature.CompileFailed());
        EXPECT_LE(record.nameReads, record.GetFieldCount()) << ToUtf8(bad) << ": compiled more than once";
    }

    FeatureExpression feature;
    feature.SetText(u"POP > 500");
    EXPECT_FALSE(feature.Matches(nullptr));  // no record: no verdict on the text
    EXPECT_FALSE(feature.CompileFailed());
    record.nameReads = 0;
    EXPECT_TRUE(feature.Matches(&record));
    record.Set(1, LongValue(10));
    EXPECT_FALSE(feature.Matches(&record));
    EXPECT_EQ(record.nameReads, record.GetFieldCount());
    EXPECT_TRUE(feature.IsCompiled());

    // A condition that cannot be evaluated for a record does not match it.
    feature.SetText(u"POP");
    EXPECT_FALSE(feature.Matches(&record));
    EXPECT_FALSE(feature.CompileFailed());

    // A new text compiles afresh.
    feature.SetText(u"POP >");
    EXPECT_FALSE(feature.Matches(&record));
    feature.SetText(u"POP < 500");
    EXPECT_TRUE(feature.Matches(&record));
    EXPECT_FALSE(feature.CompileFailed());

    // A copy (a cloned feature) takes the text and compiles on its own.
    FeatureExpression copy(feature);
    EXPECT_EQ(copy.Text(), u"POP < 500");
    EXPECT_FALSE(copy.IsCompiled());
    EXPECT_TRUE(copy.Matches(&record));
    EXPECT_TRUE(copy.IsCompiled());
}

}  // namespace
}  // namespace korvel

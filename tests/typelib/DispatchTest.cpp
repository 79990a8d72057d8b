// Late binding through the generated tables: a small object of the tests'
// own, called by name through IDispatch.
#include <gtest/gtest.h>

#include <Sample.h>
#include <SampleDispatch.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/comrt/ComObject.h"

namespace korvel {
namespace {

// Calls a small ISample object by name, the way a script host does, and checks what comes back:
// converted arguments, filled-in defaults, results, writes through references and error details.
// The fixture creates one CSample for each test and releases it afterwards. Invoke looks the name
// up with IdOf, makes the call and leaves all that was handed back in a Call, which frees it. The
// member bodies are simple enough that a result shows which values reached them. Width, name,
// items and child stay in the object between the calls of one test.
class CSample final : public CDispatchObject<CSample, ISample> {
public:
    static constexpr bool kSupportsErrorInfo = true;

    ~CSample() {
        // The child slot owns one reference, taken in putref_Child, and this gives it back.
        if (child_) child_->Release();
    }

    HRESULT get_Width(int32_t* pVal) override {
        if (!pVal) return E_POINTER;
        *pVal = width_;
        return S_OK;
    }
    HRESULT put_Width(int32_t newVal) override {
        // Zero and negative widths leave the old one in place and still answer S_OK: after 640,
        // putting -3 keeps 640.
        if (newVal > 0) width_ = newVal;
        return S_OK;
    }
    HRESULT get_Name(BSTR* pVal) override {
        *pVal = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        return S_OK;
    }
    HRESULT put_Name(BSTR newVal) override {
        // A null BSTR counts as an empty string, because SysStringLen gives 0 for it. Taking the
        // length from the BSTR also keeps zeros inside the text.
        name_.assign(newVal ? newVal : u"", SysStringLen(newVal));
        return S_OK;
    }
    HRESULT Add(int32_t a, int32_t b, int32_t* sum) override {
        *sum = a + b;
        return S_OK;
    }
    // Answers how the argument arrived, not what it held: left out, as a reference to a long, or
    // in some other form.
    HRESULT Describe(VARIANT value, BSTR* text) override {
        if (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND) {
            *text = SysAllocString(u"missing");
        } else if (value.vt == (VT_BYREF | VT_I4)) {
            *text = SysAllocString(u"reference");
        } else {
            *text = SysAllocString(u"given");
        }
        return S_OK;
    }
    // The cast cuts toward zero, so 7.25 splits into 7 and 0.25, and -7.25 would split into -7 and
    // -0.25.
    HRESULT Split(double value, int32_t* whole, double* fraction) override {
        *whole = static_cast<int32_t>(value);
        *fraction = value - *whole;
        return S_OK;
    }
    // Leaves error info in the thread's slot before it fails, so a caller can find the text behind
    // the HRESULT. Code 520 is 0x208 and gives 0x80040208; code 0 gives E_INVALIDARG.
    HRESULT Fail(int32_t code) override {
        ICreateErrorInfo* create = nullptr;
        CreateErrorInfo(&create);
        // SetSource and SetDescription take pointers to writable characters, so the texts sit in
        // strings of their own and not in literals.
        std::u16string source = u"Sample.Object.1";
        std::u16string description = u"Invalid layer number.";
        create->SetSource(source.data());
        create->SetDescription(description.data());
        IErrorInfo* info = nullptr;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        // The slot takes its own reference to the info, so both local references are released
        // afterwards.
        SetErrorInfo(0, info);
        info->Release();
        create->Release();
        return code == 0 ? E_INVALIDARG : static_cast<HRESULT>(0x80040000u + code);
    }
    HRESULT get_Child(ISample** pVal) override {
        *pVal = child_;
        // The caller gets a reference of its own to release. An empty slot answers null with S_OK.
        if (child_) child_->AddRef();
        return S_OK;
    }
    HRESULT putref_Child(ISample* newVal) override {
        // The new child is referenced before the old one is released. If both are the same object,
        // the other order could destroy it while it is being stored.
        if (newVal) newVal->AddRef();
        if (child_) child_->Release();
        child_ = newVal;
        return S_OK;
    }
    HRESULT Flag(VARIANT_BOOL flag, VARIANT_BOOL* result) override {
        *result = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Kind(eSampleKind kind, int32_t* result) override {
        *result = kind;
        return S_OK;
    }
    HRESULT Label(BSTR text, BSTR* result) override {
        std::u16string s = u"[" + std::u16string(text, SysStringLen(text)) + u"]";
        *result = SysAllocString(s.c_str());
        return S_OK;
    }
    HRESULT get_Item(int32_t index, double* pVal) override {
        // Valid indexes are 0 to 3. This failure sets no error info, which the test for stale info
        // depends on.
        if (index < 0 || index >= 4) return E_INVALIDARG;
        *pVal = items_[index];
        return S_OK;
    }
    HRESULT put_Item(int32_t index, double newVal) override {
        if (index < 0 || index >= 4) return E_INVALIDARG;
        items_[index] = newVal;
        return S_OK;
    }
    HRESULT Swap(int32_t* value) override {
        *value = -*value;
        return S_OK;
    }
    HRESULT Handle(intptr_t handle, intptr_t* result) override {
        *result = handle + 1;
        return S_OK;
    }

private:
    int32_t width_ = 500;
    std::u16string name_;
    ISample* child_ = nullptr;
    double items_[4] = {};
};

VARIANT Long(int32_t v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

VARIANT Double(double v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}

// The VARIANT owns the allocated string, so it has to be cleared; Invoke does that for its
// arguments.
VARIANT Text(const char16_t* v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocString(v);
    return r;
}

// Calls `name` with `args` given left to right, as a script host would.
struct Call {
    HRESULT hr = S_OK;
    VARIANT result;
    EXCEPINFO excepinfo{};
    // Starts with all bits set, which is no argument's index, so a test can tell that a call left
    // it untouched.
    UINT argErr = ~0u;

    Call() { VariantInit(&result); }
    ~Call() {
        // The result and the EXCEPINFO strings belong to the caller once the call returns. Fields
        // that were never filled are VT_EMPTY or null, and freeing those does nothing.
        VariantClear(&result);
        SysFreeString(excepinfo.bstrSource);
        SysFreeString(excepinfo.bstrDescription);
        SysFreeString(excepinfo.bstrHelpFile);
    }
};

DISPID IdOf(IDispatch* object, const char16_t* name) {
    // GetIDsOfNames takes writable strings, so the name is copied first.
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    DISPID id = 0;
    // A function that returns a value cannot use ASSERT, so a failed lookup is recorded and the
    // test goes on.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << "name not found";
    return id;
}

// Takes over what the arguments own: strings and object references in them are gone after the
// call. A caller that wants to keep an object must add a reference for the argument.
void Invoke(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args, Call& call) {
    // DISPPARAMS holds the last argument first, so Add(1, 2) travels as {2, 1}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A put must name its new value DISPID_PROPERTYPUT, and named arguments stand at the front of
    // the array. The reversal already puts the value there: Item(2) = 1.25 travels as {1.25, 2},
    // with the first entry named.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    call.hr = object->Invoke(IdOf(object, name), IID_NULL, 0, flags, &params, &call.result, &call.excepinfo,
                             &call.argErr);
    // Clearing a VT_BYREF argument leaves the variable it points to alone, so tests can read their
    // targets after the call.
    for (auto& v : reversed) VariantClear(&v);
}

class DispatchTest : public ::testing::Test {
protected:
    // The new object comes with one reference, which belongs to the fixture until TearDown.
    void SetUp() override { object = NewObject<CSample>(); }
    void TearDown() override { object->Release(); }
    CSample* object = nullptr;
};

// The getter and setter of a property share one id. Width is therefore 1, Name 2 and Add 3, and
// counting on through the members gives Child 7 and Handle 13.
TEST_F(DispatchTest, NamesResolveWithoutRegardToCaseInDeclarationOrder) {
    struct Case {
        const char16_t* name;
        DISPID id;
    } cases[] = {
        {u"Width", 1}, {u"WIDTH", 1}, {u"name", 2}, {u"Add", 3}, {u"aDd", 3}, {u"Child", 7}, {u"Handle", 13},
    };
    for (const auto& c : cases) EXPECT_EQ(IdOf(object, c.name), c.id) << std::string(c.name, c.name + 3);

    std::u16string unknown = u"Nothing";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // A failed lookup still writes the id, replacing the 0 it started with.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(DispatchTest, ArgumentsAreConvertedDefaultedAndCounted) {
    struct Case {
        std::vector<VARIANT> args;
        HRESULT hr;
        int32_t sum;
        UINT argErr;
    };
    // The default of b is 10, so Add(1) gives 11, and 3.5 rounds to 4 and gives 14. "abc" is the
    // first of two arguments and so has index 1 in the reversed array, while the lone 1e12 has
    // index 0. Errors about the number of arguments leave argErr as it was.
    Case cases[] = {
        {{Long(1), Long(2)}, S_OK, 3, ~0u},
        {{Long(1)}, S_OK, 11, ~0u},                   // default of b
        {{Text(u"5"), Double(2.5)}, S_OK, 7, ~0u},     // "5" -> 5, 2.5 -> 2 (half to even)
        {{Double(3.5)}, S_OK, 14, ~0u},                // 3.5 -> 4
        {{Text(u"abc"), Long(1)}, DISP_E_TYPEMISMATCH, 0, 1},  // argErr counts from the right
        {{Long(1), Long(2), Long(3)}, DISP_E_BADPARAMCOUNT, 0, ~0u},
        {{}, DISP_E_PARAMNOTOPTIONAL, 0, ~0u},
        {{Double(1e12)}, DISP_E_OVERFLOW, 0, 0},
    };
    for (auto& c : cases) {
        Call call;
        // The call clears a copy of the VARIANTs, which shares its strings with the case, so a
        // case's arguments serve for one call.
        Invoke(object, u"Add", DISPATCH_METHOD, c.args, call);
        EXPECT_EQ(call.hr, c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(call.result.vt, VT_I4);
            EXPECT_EQ(call.result.lVal, c.sum);
        }
        EXPECT_EQ(call.argErr, c.argErr);
    }
}

TEST_F(DispatchTest, PropertiesGetAndPut) {
    Call put;
    Invoke(object, u"Width", DISPATCH_PROPERTYPUT, {Long(640)}, put);
    EXPECT_EQ(put.hr, S_OK);
    Call ignored;  // out-of-range values are ignored silently
    Invoke(object, u"Width", DISPATCH_PROPERTYPUT, {Long(-3)}, ignored);
    EXPECT_EQ(ignored.hr, S_OK);
    Call get;
    // Both flags together are what a host sends when its syntax cannot tell reading a property
    // from calling a method.
    Invoke(object, u"Width", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, get);
    EXPECT_EQ(get.result.vt, VT_I4);
    EXPECT_EQ(get.result.lVal, 640);
    int32_t direct = 0;
    // Reading through the vtable shows that both ways of calling reach the same state.
    object->get_Width(&direct);
    EXPECT_EQ(direct, 640);

    Call name;
    Invoke(object, u"Name", DISPATCH_PROPERTYPUT, {Text(u"Roads")}, name);
    Call nameGet;
    Invoke(object, u"Name", DISPATCH_PROPERTYGET, {}, nameGet);
    // Stops here on another type, since bstrVal would then read the wrong member of the union.
    ASSERT_EQ(nameGet.result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(nameGet.result.bstrVal), u"Roads");

    // Indexed property: the index first, the value as the named argument.
    Call itemPut;
    Invoke(object, u"Item", DISPATCH_PROPERTYPUT, {Long(2), Double(1.25)}, itemPut);
    EXPECT_EQ(itemPut.hr, S_OK);
    Call itemGet;
    Invoke(object, u"Item", DISPATCH_PROPERTYGET, {Long(2)}, itemGet);
    EXPECT_EQ(itemGet.result.dblVal, 1.25);

    // A read-only member has no put.
    Call noPut;
    Invoke(object, u"Add", DISPATCH_PROPERTYPUT, {Long(1)}, noPut);
    EXPECT_EQ(noPut.hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchTest, OptionalVariantArrivesAsMissingAndReferencesPassThrough) {
    Call missing;
    Invoke(object, u"Describe", DISPATCH_METHOD, {}, missing);
    EXPECT_EQ(std::u16string(missing.result.bstrVal), u"missing");

    int32_t target = 4;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    Call byRef;
    Invoke(object, u"Describe", DISPATCH_METHOD, {ref}, byRef);
    EXPECT_EQ(std::u16string(byRef.result.bstrVal), u"reference");
}

// The members of CSample declare no defaults, so the values expected here are filled in before the
// body runs. The brackets around "none" come from Label itself.
TEST_F(DispatchTest, DefaultsOfEveryKind) {
    Call flag;
    Invoke(object, u"Flag", DISPATCH_METHOD, {}, flag);
    EXPECT_EQ(flag.result.vt, VT_BOOL);
    EXPECT_EQ(flag.result.boolVal, VARIANT_TRUE);
    Call kind;
    Invoke(object, u"Kind", DISPATCH_METHOD, {}, kind);
    EXPECT_EQ(kind.result.lVal, 5);
    Call label;
    Invoke(object, u"Label", DISPATCH_METHOD, {}, label);
    EXPECT_EQ(std::u16string(label.result.bstrVal), u"[none]");

    // A caller may also mark an argument as left out.
    VARIANT skipped;
    VariantInit(&skipped);
    skipped.vt = VT_ERROR;
    skipped.scode = DISP_E_PARAMNOTFOUND;
    Call explicitMissing;
    // Gives 1 + 10 = 11, the same as leaving the second argument off.
    Invoke(object, u"Add", DISPATCH_METHOD, {Long(1), skipped}, explicitMissing);
    EXPECT_EQ(explicitMissing.result.lVal, 11);
}

TEST_F(DispatchTest, OutParametersAreWrittenThroughReferences) {
    int32_t whole = 0;
    VARIANT fraction;  // a script's Variant variable
    VariantInit(&fraction);
    VARIANT wholeRef, fractionRef;
    VariantInit(&wholeRef);
    VariantInit(&fractionRef);
    wholeRef.vt = VT_BYREF | VT_I4;
    wholeRef.plVal = &whole;
    // A reference to a Variant receives a type as well as a value: it goes in empty and comes back
    // as VT_R8. The plain long beside it has a fixed type.
    fractionRef.vt = VT_BYREF | VT_VARIANT;
    fractionRef.pvarVal = &fraction;
    Call call;
    Invoke(object, u"Split", DISPATCH_METHOD, {Double(7.25), wholeRef, fractionRef}, call);
    ASSERT_EQ(call.hr, S_OK);
    EXPECT_EQ(whole, 7);
    EXPECT_EQ(fraction.vt, VT_R8);
    EXPECT_DOUBLE_EQ(fraction.dblVal, 0.25);

    // An out-parameter passed by value cannot take a result.
    Call byValue;
    Invoke(object, u"Split", DISPATCH_METHOD, {Double(7.25), Long(0), Long(0)}, byValue);
    EXPECT_EQ(byValue.hr, DISP_E_TYPEMISMATCH);

    int32_t value = 9;
    VARIANT inOut;
    VariantInit(&inOut);
    inOut.vt = VT_BYREF | VT_I4;
    inOut.plVal = &value;
    Call swap;
    // Swap reads its parameter before writing it, so -9 shows that the 9 went in and the result
    // came out through one reference.
    Invoke(object, u"Swap", DISPATCH_METHOD, {inOut}, swap);
    EXPECT_EQ(value, -9);
}

TEST_F(DispatchTest, FailingMemberHandsItsErrorBackInExcepinfo) {
    Call call;
    Invoke(object, u"Fail", DISPATCH_METHOD, {Long(520)}, call);
    // Invoke itself answers DISP_E_EXCEPTION, and the member's own HRESULT moves to scode.
    EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(call.excepinfo.scode, static_cast<HRESULT>(0x80040208u));
    ASSERT_NE(call.excepinfo.bstrSource, nullptr);
    EXPECT_EQ(std::u16string(call.excepinfo.bstrSource), u"Sample.Object.1");
    ASSERT_NE(call.excepinfo.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(call.excepinfo.bstrDescription), u"Invalid layer number.");
    // The error info was handed over, not left behind.
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
}

// A member that fails without error info of its own hands back none, not
// what an earlier call (here a direct call, whose info nobody read) left.
TEST_F(DispatchTest, FailureWithoutErrorInfoHandsBackNoStaleInfo) {
    EXPECT_EQ(object->Fail(520), static_cast<HRESULT>(0x80040208u));
    Call call;
    // Index 9 is outside 0 to 3, so get_Item fails while the info from the direct call is still in
    // the slot.
    Invoke(object, u"Item", DISPATCH_PROPERTYGET, {Long(9)}, call);
    EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(call.excepinfo.scode, E_INVALIDARG);
    EXPECT_EQ(call.excepinfo.bstrSource, nullptr);
    EXPECT_EQ(call.excepinfo.bstrDescription, nullptr);
}

TEST_F(DispatchTest, ObjectsPassByReferenceAndAreQueried) {
    CSample* other = NewObject<CSample>();
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = other;
    other->AddRef();  // the argument's own reference, cleared by Invoke's helper
    Call put;
    Invoke(object, u"Child", DISPATCH_PROPERTYPUTREF, {arg}, put);
    EXPECT_EQ(put.hr, S_OK);
    Call get;
    Invoke(object, u"Child", DISPATCH_PROPERTYGET, {}, get);
    ASSERT_EQ(get.result.vt, VT_DISPATCH);
    EXPECT_EQ(get.result.pdispVal, static_cast<IDispatch*>(other));
    // The count goes from 1 at creation to 2 for the argument and 3 for the child slot, back to 2
    // when Invoke clears the argument, and to 3 again for the result.
    EXPECT_EQ(other->RefCount(), 3u);  // ours, the child slot, the result
    // Leaves the result empty, so the Call's destructor does not release the object a second time.
    VariantClear(&get.result);
    other->Release();

    // Not an object at all.
    Call wrong;
    Invoke(object, u"Child", DISPATCH_PROPERTYPUTREF, {Long(3)}, wrong);
    EXPECT_EQ(wrong.hr, DISP_E_TYPEMISMATCH);
}

TEST_F(DispatchTest, PointerSizedValuesTravelAsI8) {
    Call call;
    VARIANT h;
    VariantInit(&h);
    h.vt = VT_I8;
    // Needs more than 32 bits, so a cut on the way would show: the low half alone is 0x23456789.
    // Handle adds one, which proves that the member ran.
    h.llVal = 0x123456789LL;
    Invoke(object, u"Handle", DISPATCH_METHOD, {h}, call);
    EXPECT_EQ(call.result.vt, VT_I8);
    EXPECT_EQ(call.result.llVal, 0x12345678ALL);
}

TEST_F(DispatchTest, UnknownMembersAndInterfaces) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(object->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Id 1 is a valid member, so it is the interface id that is refused here: this parameter has
    // to be IID_NULL.
    EXPECT_EQ(object->Invoke(1, IID_ISample, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, QueryInterfaceAnswersItsInterfacesAndErrorSupport) {
    void* p = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ISample, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISample), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    // The tear-off keeps the object's identity.
    IUnknown* unknown = nullptr;
    support->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    // COM requires that asking for IUnknown gives the same pointer through every interface of an
    // object, since callers compare objects that way.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<ISample*>(object)));
    unknown->Release();
    support->Release();
    const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(object->QueryInterface(other, &p), E_NOINTERFACE);
    // The first query left a pointer in p, so null here shows that the failed query cleared it.
    EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace korvel

// Which Feature of a FeatureRenderer styles a record: by value (text and
// number), by expression, by scale, through the value index above four
// Features, and by feature id.
#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "map/CFeature.h"
#include "map/CFeatureRenderer.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/VariantValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace korvel {
namespace {

// One record: NAME (text), COUNT (double), the feature id 7.
class FakeRecord final : public IShapeAttr {
public:
    FakeRecord(std::u16string name, double count) : name_(std::move(name)), count_(count) {}
    // Refuses the request without writing the out pointer, so code handed this record has to work
    // through IShapeAttr as it stands.
    HRESULT QueryInterface(REFIID, void**) override { return E_ABORT; }
    ULONG AddRef() override { return ++refs_; }
    // Release only counts and never deletes, because the tests keep their records on the stack.
    ULONG Release() override { return --refs_; }
    int GetFieldCount() override { return 2; }
    int GetFieldName(int index, IString* name) override {
        return name->SetText(index == 0 ? u"NAME" : u"COUNT");
    }
    int GetFieldWidth(int) override { return 10; }
    int GetFieldDecimals(int index) override { return index == 1 ? 2 : 0; }
    int GetFieldType(int index) override { return index == 0 ? FieldType::Char : FieldType::Double; }
    // Only NAME is served as text. A result of 0 means the field could not be read this way, and
    // the text is then left untouched.
    int GetString(int field, IString* text) override {
        if (field != 0) return 0;
        return text->SetText(name_.c_str());
    }
    // COUNT is refused here and in GetDouble, so GetValue is the one way to get its number out of
    // this record.
    int GetInteger(int, int32_t*) override { return 0; }
    int GetDouble(int, double*) override { return 0; }
    // The VARIANT is cleared first, so it must be initialised on entry. A text comes back as a new
    // BSTR that the caller frees; an index other than 0 or 1 leaves the value empty and answers 0.
    int GetValue(int field, VARIANT* value) override {
        VariantClear(value);
        if (field == 0) {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(name_.c_str());
            return 1;
        }
        if (field == 1) {
            value->vt = VT_R8;
            value->dblVal = count_;
            return 1;
        }
        return 0;
    }
    int GetFeatureID(VARIANT* id) override {
        VariantClear(id);
        id->vt = VT_I4;
        id->lVal = 7;
        return 1;
    }

private:
    // Starts at 1 for the owner on the stack, so balanced AddRef and Release calls do not bring it
    // to zero.
    std::atomic<ULONG> refs_{1};
    std::u16string name_;
    double count_;
};

// The VARIANT returned owns a new BSTR. AddValue clears it; any other user has to do so itself.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

VARIANT Int(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// googletest builds a new fixture for each test, so each one starts with its own empty renderer.
class RendererTest : public ::testing::Test {
protected:
    ComPtr<IFeatureRenderer> object = ComPtr<IFeatureRenderer>::Adopt(NewObject<CFeatureRenderer>());
    // The same object as above, seen as its class to reach BuildIndex, Match and the index
    // queries. It must stay declared after object, since members are initialised in that order and
    // this one reads object.
    CFeatureRenderer& renderer = *CFeatureRenderer::FromInterface(object.get());

    // Takes over the VARIANT: it is cleared here once put_Value has been called, so the Feature
    // needs its own copy and the caller must not use or clear the value again.
    ComPtr<IFeature> AddValue(VARIANT value) {
        ComPtr<IFeature> feature;
        EXPECT_EQ(object->Add(feature.put()), S_OK);
        feature->put_Value(value);
        VariantClear(&value);
        return feature;
    }
    ComPtr<IFeature> AddText(const char16_t* text) { return AddValue(Text(text)); }
    ComPtr<IFeature> AddExpression(const char16_t* text) {
        ComPtr<IFeature> feature;
        EXPECT_EQ(object->Add(feature.put()), S_OK);
        BStr expression{std::u16string_view(text)};
        feature->put_Expression(expression.get());
        return feature;
    }
    // Builds the index before each match, so that Features added or given new limits since the
    // last call count. The result is borrowed from the renderer, and null means that no Feature
    // fits.
    IFeature* Match(FakeRecord& record, int field, double scale) {
        renderer.BuildIndex();
        CFeature* found = renderer.Match(&record, field, scale);
        return found;
    }
};

TEST_F(RendererTest, ValuesCompareByTypeWithConversionAndCase) {
    struct Case {
        VARIANT featureValue;
        int field;
        const char16_t* name;
        double count;
        bool matches;
        const char* why;
    };
    // Each text value owns a BSTR that AddValue frees, so a row can be run only once. Field 0 is
    // NAME, 1 is COUNT, 999999 asks for the feature id and -1 for no field at all.
    const Case cases[] = {
        {Text(u"Ashe"), 0, u"Ashe", 0, true, "same text"},
        {Text(u"ashe"), 0, u"Ashe", 0, false, "text compares with case"},
        {Int(5), 1, u"x", 5.0, true, "5.0 converted to an integer equals 5"},
        {Int(5), 1, u"x", 5.6, false, "5.6 rounds to 6"},
        {Text(u"5"), 1, u"x", 5.0, true, "the number converted to text"},
        {Int(7), 999999, u"x", 0, true, "feature id"},
        {Int(7), -1, u"x", 0, false, "no field"},
    };
    for (const Case& c : cases) {
        // Leaves the row's own Feature as the only candidate, so a match cannot come from an
        // earlier row.
        object->Clear();
        ComPtr<IFeature> feature = AddValue(c.featureValue);
        FakeRecord record(c.name, c.count);
        EXPECT_EQ(Match(record, c.field, 0) != nullptr, c.matches) << c.why;
    }
}

TEST_F(RendererTest, ScaleRangesAndScaleBasedFeatures) {
    ComPtr<IFeature> feature;
    // The Feature gets neither a value nor an expression, so the scale limits alone decide whether
    // it matches.
    object->Add(feature.put());
    feature->put_MinScale(10000);
    VARIANT_BOOL scaleBased = VARIANT_FALSE;
    feature->get_IsScaleBased(&scaleBased);
    EXPECT_EQ(scaleBased, VARIANT_TRUE);
    FakeRecord record(u"a", 1);
    struct Case {
        double scale;
        bool matches;
    };
    // The results fit a scale cut to its whole part: 9999.9 counts as 9999 and falls below 10000,
    // while 10000.4 counts as 10000 and passes. Zero and negative scales pass whatever the limit.
    for (const Case c : {Case{9999.9, false}, Case{10000.4, true}, Case{50000, true}, Case{0, true}, Case{-3, true}})
        EXPECT_EQ(Match(record, 0, c.scale) != nullptr, c.matches) << c.scale;
    // The upper limit is inclusive and follows the same pattern: 20000.9 counts as 20000 and still
    // matches, 20001 does not.
    feature->put_MaxScale(20000);
    EXPECT_EQ(Match(record, 0, 20000.9), feature.get());
    EXPECT_EQ(Match(record, 0, 20001), nullptr);
}

TEST_F(RendererTest, IndexChainPicksTheFirstFeatureInScale) {
    // Six text features: the index is built. Two share "Wake"; the first
    // only up to 1:1000.
    ComPtr<IFeature> limited = AddText(u"Wake");
    limited->put_MaxScale(1000);
    // The other texts only bring the list above four Features, the size from which the index is
    // used.
    AddText(u"A");
    AddText(u"B");
    ComPtr<IFeature> unlimited = AddText(u"Wake");
    AddText(u"C");
    AddText(u"D");
    FakeRecord record(u"Wake", 0);
    // At 5000 the first "Wake" is beyond its limit of 1000, so the search has to go on to the
    // second. At 500 both are in scale and the one added first wins.
    EXPECT_EQ(Match(record, 0, 5000), unlimited.get());
    EXPECT_EQ(Match(record, 0, 500), limited.get());
    EXPECT_TRUE(renderer.HasIndex());
    EXPECT_FALSE(renderer.IsIndexComplete());
}

TEST_F(RendererTest, IndexIsConsultedAtTheFirstTextFeature) {
    AddText(u"X");
    ComPtr<IFeature> expression = AddExpression(u"COUNT > 1");
    ComPtr<IFeature> target = AddText(u"T");
    // COUNT is 5, so the expression holds in both matches below; what changes the winner is the
    // index, not the record.
    FakeRecord record(u"T", 5);
    // Three features: no index, so the expression comes first.
    EXPECT_EQ(Match(record, 0, 0), expression.get());
    // Now there are six Features. The first, "X", is a text Feature, so the index is asked for "T"
    // at that point and finds the target before the expression in second place gets its turn.
    AddText(u"U");
    AddText(u"V");
    AddText(u"W");
    EXPECT_EQ(Match(record, 0, 0), target.get());
}

TEST_F(RendererTest, CompleteIndexFailsAtOnceForAnUnknownText) {
    for (const char16_t* text : {u"A", u"B", u"C", u"D", u"E"}) AddText(text);
    FakeRecord known(u"C", 0), unknown(u"Z", 0);
    // Called directly because IsIndexComplete is checked before the first Match, which would
    // otherwise build the index.
    renderer.BuildIndex();
    EXPECT_TRUE(renderer.IsIndexComplete());
    EXPECT_NE(Match(known, 0, 0), nullptr);
    EXPECT_EQ(Match(unknown, 0, 0), nullptr);
}

TEST_F(RendererTest, ExpressionThatDoesNotCompileMatchesNothing) {
    ComPtr<IFeature> broken = AddExpression(u"COUNT >");
    FakeRecord record(u"a", 3);
    EXPECT_EQ(Match(record, 1, 0), nullptr);
    // Asked a second time because the failed compilation must not turn into a match on a later
    // call.
    EXPECT_EQ(Match(record, 1, 0), nullptr);
    // The broken Feature still stands first and must be passed over, not end the search. The field
    // given is COUNT, yet the expression also reads NAME, so that argument does not restrict what
    // an expression sees.
    ComPtr<IFeature> fine = AddExpression(u"NAME = \"a\" And COUNT = 3");
    EXPECT_EQ(Match(record, 1, 0), fine.get());
}

TEST_F(RendererTest, FeatureAppendedTwiceNeverLoops) {
    // Five text features plus the same Feature again, out of scale for the
    // record: the chain of "Twice" holds it twice and must end.
    ComPtr<IFeature> twice = AddText(u"Twice");
    twice->put_MaxScale(10);
    for (const char16_t* text : {u"A", u"B", u"C", u"D"}) AddText(text);
    // Adding a Feature that is already in the list is accepted, which makes six entries and so an
    // index.
    ASSERT_EQ(object->AddFeature(twice.get()), S_OK);
    FakeRecord record(u"Twice", 0);
    // A loop here never returns; ctest's timeout reports it.
    EXPECT_EQ(Match(record, 0, 5000), nullptr);
    // Scale 5 is within the limit of 10, so the null above came from the scale and not from a lost
    // entry.
    EXPECT_EQ(Match(record, 0, 5), twice.get());
}

TEST_F(RendererTest, ListMembersAndDefaultSymbolSizes) {
    // The second argument decides the default symbol size of Features added afterwards: 2 and 1
    // give size 1, 0 gives size 8.
    object->SetProp(0, 2);
    ComPtr<IFeature> polygonFeature;
    object->Add(polygonFeature.put());
    ComPtr<ISymbol> symbol;
    polygonFeature->get_Symbol(symbol.put());
    int32_t size = 0;
    symbol->get_Size(&size);
    EXPECT_EQ(size, 1);

    object->SetProp(0, 0);
    ComPtr<IFeature> pointFeature;
    object->Add(pointFeature.put());
    ComPtr<ISymbol> pointSymbol;
    pointFeature->get_Symbol(pointSymbol.put());
    pointSymbol->get_Size(&size);
    EXPECT_EQ(size, 8);

    // AddFeature resets the size given to a symbol not yet made.
    ComPtr<IFeature> loose = ComPtr<IFeature>::Adopt(NewObject<CFeature>());
    object->SetProp(0, 1);
    ASSERT_EQ(object->AddFeature(loose.get()), S_OK);
    ComPtr<ISymbol> looseSymbol;
    loose->get_Symbol(looseSymbol.put());
    looseSymbol->get_Size(&size);
    EXPECT_EQ(size, 1);

    // The polygon, point and loose Features make three, so valid indexes run from 0 to 2 and both
    // 3 and -1 are refused.
    int32_t count = 0;
    object->get_Count(&count);
    EXPECT_EQ(count, 3);
    ComPtr<IFeature> out;
    EXPECT_EQ(object->get_Feature(3, out.put()), E_INVALIDARG);
    EXPECT_EQ(object->get_Feature(-1, out.put()), E_INVALIDARG);
    EXPECT_EQ(object->Remove(3), E_INVALIDARG);
    EXPECT_EQ(object->AddFeature(nullptr), E_POINTER);
    EXPECT_EQ(object->Remove(0), S_OK);
    EXPECT_EQ(object->Clear(), S_OK);
    object->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST(Feature, PutsKeepValuesAndCloneCopiesSettings) {
    ComPtr<IFeature> feature = ComPtr<IFeature>::Adopt(NewObject<CFeature>());
    // A by-reference value is copied, not kept as a reference.
    VARIANT target = Int(42);
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &target;
    feature->put_Value(reference);
    feature->put_Tag(reference);
    // Changed after both puts: a Feature that had kept the pointer would now read 1 instead of 42.
    target.lVal = 1;
    VARIANT value;
    VariantInit(&value);
    feature->get_Value(&value);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);
    VariantClear(&value);
    feature->get_Tag(&value);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);
    VariantClear(&value);

    BStr expression{std::u16string_view(u"COUNT > 2")};
    feature->put_Expression(expression.get());
    // Starts as true so that the getter has to write false. An expression alone does not make a
    // Feature scale based; the check comes before put_MinScale, which would.
    VARIANT_BOOL scaleBased = VARIANT_TRUE;
    feature->get_IsScaleBased(&scaleBased);
    EXPECT_EQ(scaleBased, VARIANT_FALSE);
    feature->put_LabelStyle(static_cast<eLabelStyle>(3));
    feature->put_MinScale(100);
    ComPtr<ISymbol> symbol;
    feature->get_Symbol(symbol.put());
    // Coloured before cloning, so that the clone has a setting to copy that is not a default.
    symbol->put_FillColor(0x0000FF);

    ComPtr<IFeature> clone;
    ASSERT_EQ(feature->Clone(clone.put()), S_OK);
    BSTR text = nullptr;
    clone->get_Expression(&text);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"COUNT > 2");
    SysFreeString(text);
    eLabelStyle style{};
    clone->get_LabelStyle(&style);
    EXPECT_EQ(style, 3);
    double minScale = 0;
    clone->get_MinScale(&minScale);
    EXPECT_EQ(minScale, 100);
    ComPtr<ISymbol> cloneSymbol;
    clone->get_Symbol(cloneSymbol.put());
    // The clone must have a symbol object of its own with the same fill, so that restyling one
    // Feature leaves the other alone.
    EXPECT_NE(cloneSymbol.get(), symbol.get());
    OLE_COLOR fill = 0;
    cloneSymbol->get_FillColor(&fill);
    EXPECT_EQ(fill, 0x0000FFu);
    // Starts as a non-null dummy to prove that the getter writes. A description that was never set
    // reads as null, not as an empty BSTR, so there is nothing to free.
    BSTR description = reinterpret_cast<BSTR>(1);
    clone->get_Description(&description);
    EXPECT_EQ(description, nullptr);
}

}  // namespace
}  // namespace korvel

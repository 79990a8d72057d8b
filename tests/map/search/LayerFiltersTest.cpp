// The Layer's filter and relate members: their states, HRESULTs and texts.
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/objects/CPointObj.h"
#include "map/CLayerFilters.h"
#include "map/CLayerImp.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/VariantValue.h"
#include "support/ErrorText.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using testsupport::ErrorText;

// A layer over the North Carolina counties and the filter state that belongs to it. The
// CLayerFilters objects are made anew for each call, so whatever one call has to leave for the
// next goes through state_ or the layer.
class LayerFiltersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = testsupport::RealData("r-cran-sf/nc.shp");
        if (path.empty()) KORVEL_DATA_SKIP() << "nc.shp missing: run scripts/fetch-test-data";
        ComPtr<IGeoDS> source;
        // Success is the number 1 here, not an HRESULT.
        ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), nullptr), 1);
        // The local source pointer is released when SetUp ends, so the layer needs a reference of
        // its own.
        layer_ = ComPtr<ILayer>(new CLayerImp(source.get()));
    }
    CLayerFilters Filters() { return CLayerFilters(layer_.get(), state_); }

    ComPtr<ILayer> layer_;
    CLayerFilterState state_;
};

TEST_F(LayerFiltersTest, MethodAcceptsInsideAndIntersectOnly) {
    // Clears the thread's error object, so that the text read below can only come from this call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Filters().PutFilterMethod(mcPointInPolygon), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"Invalid filter method.");
    EXPECT_EQ(Filters().PutFilterMethod(static_cast<eSearchMethod>(-1)), E_INVALIDARG);
    // Starts as a value other than the expected one, which shows that the getter writes
    // mcIntersect, the method in force before any was accepted.
    eSearchMethod method = mcInside;
    EXPECT_EQ(Filters().GetFilterMethod(&method), S_OK);
    EXPECT_EQ(method, mcIntersect) << "unchanged by refused values";
    EXPECT_EQ(Filters().PutFilterMethod(mcInside), S_OK);
    Filters().GetFilterMethod(&method);
    EXPECT_EQ(method, mcInside);
}

TEST_F(LayerFiltersTest, ShapeAndExpression) {
    // A non-null dummy, so that the null read back must have been written by the getter.
    ICShape* shape = reinterpret_cast<ICShape*>(1);
    EXPECT_EQ(Filters().GetFilterShape(nullptr), E_INVALIDARG);
    EXPECT_EQ(Filters().PutFilterShape(nullptr), S_OK);
    EXPECT_EQ(Filters().GetFilterShape(&shape), S_OK);
    EXPECT_EQ(shape, nullptr);

    BSTR text = nullptr;
    EXPECT_EQ(Filters().GetFilterExpression(nullptr), E_INVALIDARG);
    EXPECT_EQ(Filters().GetFilterExpression(&text), S_OK);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"") << "an empty BSTR, not null";
    BStr expression(u"BIR74 > 1000");
    EXPECT_EQ(Filters().PutFilterExpression(expression.get()), S_OK);
    Filters().GetFilterExpression(&text);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"BIR74 > 1000");
    EXPECT_EQ(Filters().PutFilterExpression(nullptr), S_OK);
    Filters().GetFilterExpression(&text);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"");
    // The text alone cannot tell a cleared filter from one kept with an empty text, so the stored
    // state is checked as well.
    EXPECT_FALSE(state_.expression);

    // An empty text clears the filter as null does; it used to be kept as a
    // filter that hid every feature.
    Filters().PutFilterExpression(expression.get());
    BStr empty(u"");
    EXPECT_EQ(Filters().PutFilterExpression(empty.get()), S_OK);
    EXPECT_FALSE(state_.expression);
    Filters().GetFilterExpression(&text);
    EXPECT_EQ(BStr::Attach(text).ToString(), u"");

    // Without a layer the puts fail with E_FAIL, even for arguments that were accepted above.
    CLayerFilterState bare;
    EXPECT_EQ(CLayerFilters(nullptr, bare).PutFilterExpression(expression.get()), E_FAIL);
    EXPECT_EQ(CLayerFilters(nullptr, bare).PutFilterShape(nullptr), E_FAIL);
}

// A filter that cannot select anything says why when it is set: one that
// does not compile fails with the compiler's reason and is still kept, as
// the layer has always kept it; one holding a NUL, which would be cut
// there and select something else, is refused and changes nothing.
TEST_F(LayerFiltersTest, RefusedFilterExpressionsSayWhy) {
    // The length is given because a plain literal would end at the NUL: 9 characters before it,
    // the NUL itself and 8 after it make 18.
    const std::u16string withNul(u"BIR74 > 1\0 Or True", 18);
    struct FilterCase {
        const char* reason;
        std::u16string text;
        bool refused;                  // E_INVALIDARG, nothing stored
        const char16_t* description;  // the start of it
        std::u16string kept;           // FilterExpression reads this back
    };
    const FilterCase cases[] = {
        {"syntax", u"BIR74 >", false, u"Invalid expression syntax: Syntax error", u"BIR74 >"},
        {"unknown name", u"BIRTHS > 1000", false, u"Invalid expression syntax: ", u"BIRTHS > 1000"},
        {"misspelt function", u"Lenn(NAME) > 3", false, u"Invalid expression syntax: ", u"Lenn(NAME) > 3"},
        {"NUL inside", withNul, true, u"The expression holds a NUL character.", u"BIR74 > 1000"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.reason);
        const BStr good(u"BIR74 > 1000");
        // Each round starts from a filter that compiles. The refused row must read back exactly
        // this text, and an expression kept by the row before cannot be mistaken for it.
        ASSERT_EQ(Filters().PutFilterExpression(good.get()), S_OK);
        SetErrorInfo(0, nullptr);
        // Built from a view with its length, so the part behind the NUL reaches the method.
        const BStr text{std::u16string_view(c.text)};
        const HRESULT hr = Filters().PutFilterExpression(text.get());
        EXPECT_TRUE(FAILED(hr));
        if (c.refused) {
            EXPECT_EQ(hr, E_INVALIDARG);
        }
        const std::u16string why = ErrorText();
        EXPECT_TRUE(why.starts_with(c.description)) << ToUtf8(why);
        // The prefix is 27 characters long, so a message that stopped after it would fail here.
        // The NUL message has 37 and passes too.
        EXPECT_GT(why.size(), std::u16string_view(u"Invalid expression syntax: ").size()) << "a reason follows";
        BSTR read = nullptr;
        Filters().GetFilterExpression(&read);
        EXPECT_EQ(BStr::Attach(read).ToString(), c.kept);
    }
}

// A value that cannot be joined is an ordinary answer: S_OK with the result false. The result
// starts as true each time, so the method has to write it.
TEST_F(LayerFiltersTest, RelatesThatCannotJoinAnswerFalse) {
    BStr from(u"FIPS"), to(u"FIPS");
    ComPtr<IPoint> point;
    *point.put() = NewPointObject(CPointFloat64{0, 0});
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // Borrowed from point, which outlives its use, so this VARIANT must not be cleared: that would
    // release a reference it does not own.
    object.pdispVal = point.get();
    const Variant text(u"table.csv"), nothing;
    struct Case {
        const char* reason;
        VARIANT value;  // borrowed
    };
    const Case cases[] = {
        {"a text is no table", text.get()},
        {"an object that is no recordset", object},
        {"nothing", nothing.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(Filters().AddRelate(from.get(), c.value, to.get(), &result), S_OK);
        EXPECT_EQ(result, VARIANT_FALSE);
    }
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(Filters().AddRelateDT(from.get(), 0, to.get(), &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    // Removing relates succeeds even though none was ever made.
    EXPECT_EQ(Filters().RemoveRelates(), S_OK);
    CLayerFilterState bare;
    // The same object got S_OK and false above; without a layer the call fails instead.
    EXPECT_EQ(CLayerFilters(nullptr, bare).AddRelate(from.get(), object, to.get(), &result), E_FAIL);
    EXPECT_EQ(CLayerFilters(nullptr, bare).RemoveRelates(), E_FAIL);
}

}  // namespace
}  // namespace korvel

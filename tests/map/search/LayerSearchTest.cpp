// Layer searches on real shapefiles: the ids each search selects equal the
// ids GDAL's geometry predicates select for the same question, and each
// refusal has its HRESULT and text.
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "map/CLayerImp.h"
#include "map/CLayerSearch.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/VariantValue.h"
#include "support/ErrorText.h"
#include "support/RecordsetIds.h"
#include "support/TestData.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace korvel {
namespace {

using Ids = std::set<int32_t>;

// Every vertex of a geometry, collections and rings included.
void Vertices(OGRGeometryH g, std::vector<std::pair<double, double>>* out) {
    // A polygon reports its rings as sub-geometries, while a ring, line or point reports none, so
    // the recursion ends at the parts that hold points. A geometry that has parts returns before
    // the point loop, and an empty one adds nothing. The references belong to the parent and must
    // not be destroyed here.
    const int n = OGR_G_GetGeometryCount(g);
    if (n > 0) {
        for (int i = 0; i < n; ++i) Vertices(OGR_G_GetGeometryRef(g, i), out);
        return;
    }
    for (int i = 0; i < OGR_G_GetPointCount(g); ++i) out->emplace_back(OGR_G_GetX(g, i), OGR_G_GetY(g, i));
}

// The ids of the features for which `keep` holds, with an optional
// attribute filter, as GDAL reads the file.
Ids OgrIds(const std::string& path, const char* where, const std::function<bool(OGRGeometryH)>& keep) {
    // A file that does not open gives an empty set. That is why the comparing tests also expect
    // the set to be non-empty: otherwise a failed read here could equal an empty search result.
    Ids ids;
    testsupport::OgrDataset ds(path);
    if (!ds) return ids;
    // A null `where` clears the filter, so every feature is read. Reading restarts afterwards so
    // that the loop begins at the first feature that passes.
    OGR_L_SetAttributeFilter(ds.Layer(), where);
    OGR_L_ResetReading(ds.Layer());
    while (OGRFeatureH f = OGR_L_GetNextFeature(ds.Layer())) {
        // The feature owns this geometry, so `keep` must be done with it before the feature is
        // destroyed below. Features without a geometry are left out whatever the filter says.
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        if (g && keep(g)) ids.insert(static_cast<int32_t>(OGR_F_GetFID(f)));
        OGR_F_Destroy(f);
    }
    return ids;
}

// The caller owns the returned geometry and must destroy it. It stays null when the text does not
// parse.
OGRGeometryH FromWkt(const std::string& wkt) {
    OGRGeometryH g = nullptr;
    // The parser moves this pointer along as it reads, so it gets a local copy of the pointer. The
    // cast only satisfies the C signature.
    char* text = const_cast<char*>(wkt.c_str());
    OGR_G_CreateFromWkt(&text, nullptr, &g);
    return g;
}

using testsupport::RecordsetIds;

using testsupport::ErrorText;

// Each test calls Open first, which fills both members: GDAL reads the file again through `path_`,
// while the searches go through `layer_`. Both sides therefore answer from the same shapefile, and
// the feature ids can be compared directly.
class LayerSearchTest : public ::testing::Test {
protected:
    void Open(const std::string& relative) {
        path_ = testsupport::RealData(relative);
        if (path_.empty()) KORVEL_DATA_SKIP() << relative << " missing: run scripts/fetch-test-data";
        ComPtr<IGeoDS> source;
        ASSERT_EQ(CreateShapefileSource(FromUtf8(path_), u"", source.put(), nullptr), 1);
        layer_ = ComPtr<ILayer>(new CLayerImp(source.get()));
    }
    // Each call makes a new search object over the same layer, so nothing kept in one search can
    // reach the next. With `passthrough` 0 the expression is compiled; with 1 its text is handed
    // on to the source. Before Open has run the layer is null.
    CLayerSearch Search(int passthrough = 0) { return CLayerSearch(nullptr, layer_.get(), passthrough); }

    std::string path_;
    ComPtr<ILayer> layer_;
};

// The four numbers of `rect` run left, top, right, bottom, so the larger latitude comes second:
// 36.2 before 35.3.
struct ShapeCase {
    const char* reason;
    DRect rect;
    eSearchMethod method;
    // The same text goes to both sides, so it must mean the same in both languages. Null means no
    // filter at all.
    const char* expression;  // also GDAL's attribute filter
};

TEST_F(LayerSearchTest, RectangleSearchesEqualGdal) {
    Open("r-cran-sf/nc.shp");
    const ShapeCase cases[] = {
        {"counties meeting a box", DRect(-80.1, 36.2, -78.7, 35.3), mcIntersect, nullptr},
        {"counties inside a box", DRect(-80.1, 36.2, -78.7, 35.3), mcInside, nullptr},
        {"inside, large box", DRect(-82.0, 36.6, -76.0, 34.0), mcInside, nullptr},
        {"meeting, with an expression", DRect(-80.1, 36.2, -78.7, 35.3), mcIntersect, "BIR74 > 3000"},
        {"inside, with an expression", DRect(-82.0, 36.6, -76.0, 34.0), mcInside, "SID74 = 0"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<IRectangle> rect;
        *rect.put() = NewRectangleObject(c.rect);
        // The string has to outlive the search call, so it is built even when there is no
        // expression. In that case null is passed below, not the empty string.
        BStr expression(c.expression ? FromUtf8(c.expression) : u"");
        ComPtr<IRecordset> r;
        ASSERT_EQ(Search().SearchShape(rect.get(), c.method, c.expression ? expression.get() : nullptr, r.put()), S_OK);
        ASSERT_TRUE(r);
        // Seventeen significant digits let each double read back exactly, so GDAL tests the very
        // same box. A number such as -80.099999999999994 takes 19 characters; ten of them and
        // about 25 characters of text come to 215, which fits the buffer. Longer coordinates would
        // need a larger one.
        char wkt[256];
        std::snprintf(wkt, sizeof wkt, "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))",
                      c.rect.xmin, c.rect.ymin, c.rect.xmin, c.rect.ymax, c.rect.xmax, c.rect.ymax, c.rect.xmax,
                      c.rect.ymin, c.rect.xmin, c.rect.ymin);
        OGRGeometryH box = FromWkt(wkt);
        // The order of the arguments matters for Within: the county lies in the box, not the box
        // in the county. The lambda holds `box` by reference, so the box may be destroyed only
        // after OgrIds has returned.
        const Ids expected = OgrIds(path_, c.expression, [&](OGRGeometryH g) {
            return c.method == mcInside ? OGR_G_Within(g, box) != 0 : OGR_G_Intersects(g, box) != 0;
        });
        OGR_G_DestroyGeometry(box);
        // Two empty sets would be equal and prove nothing, so each case must select at least one
        // county.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(RecordsetIds(r.get()), expected);
    }
}

// Centre and radius are in the layer's own coordinates, here degrees, and are compared as plane
// distances.
struct DistanceCase {
    const char* reason;
    double x, y, radius;
    eSearchMethod method;
};

TEST_F(LayerSearchTest, DistanceSearchesEqualGdal) {
    Open("r-cran-sf/nc.shp");
    const DistanceCase cases[] = {
        {"touching the circle", -79.0, 35.8, 0.3, mcIntersect},
        {"wholly inside", -79.0, 35.8, 0.9, mcInside},
        {"negative radius reads as its size", -79.0, 35.8, -0.9, mcInside},
        {"point in polygon searches as intersect", -77.5, 35.2, 0.2, mcPointInPolygon},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<IPoint> center;
        *center.put() = NewPointObject(CPointFloat64{c.x, c.y});
        ComPtr<IRecordset> r;
        ASSERT_EQ(Search().SearchByDistanceEx(center.get(), c.radius, c.method, nullptr, VARIANT_FALSE, r.put()), S_OK);
        // The expected set uses the size of the radius, so the case with -0.9 must select what 0.9
        // selects.
        const double radius = std::fabs(c.radius);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, c.x, c.y);
        const Ids expected = OgrIds(path_, nullptr, [&](OGRGeometryH g) {
            // Every method but inside is measured by the nearest point of the county, and a
            // distance equal to the radius counts. A county that holds the centre has distance 0.
            if (c.method != mcInside) return OGR_G_Distance(g, point) <= radius;
            std::vector<std::pair<double, double>> vertices;
            // A circle is convex, so a polygon lies inside it exactly when all its vertices do.
            // This tests against the true circle, without the error of approximating it by a
            // polygon.
            Vertices(g, &vertices);
            for (const auto& [x, y] : vertices)
                if (std::hypot(x - c.x, y - c.y) > radius) return false;
            return true;
        });
        OGR_G_DestroyGeometry(point);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(RecordsetIds(r.get()), expected);
    }
    // SearchByDistance is the inside search.
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{-79.0, 35.8});
    ComPtr<IRecordset> plain, ex;
    // Neither call asks for sorting, and the ids are compared as sets, so the order of the records
    // plays no part.
    ASSERT_EQ(Search().SearchByDistance(center.get(), 0.9, nullptr, plain.put()), S_OK);
    ASSERT_EQ(Search().SearchByDistanceEx(center.get(), 0.9, mcInside, nullptr, VARIANT_FALSE, ex.put()), S_OK);
    EXPECT_EQ(RecordsetIds(plain.get()), RecordsetIds(ex.get()));
}

TEST_F(LayerSearchTest, SortedDistanceSearchComesNearestFirst) {
    Open("python3-geopandas/naturalearth_cities/naturalearth_cities.shp");
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{10, 50});
    ComPtr<IRecordset> r;
    ASSERT_EQ(Search().SearchByDistanceEx(center.get(), 15, mcIntersect, nullptr, VARIANT_TRUE, r.put()), S_OK);
    // Starting below zero lets a first record at distance 0 pass.
    double last = -1;
    int count = 0;
    // Should get_EOF fail to set the flag, the loop does not run, and the count check at the end
    // reports it.
    VARIANT_BOOL eof = VARIANT_TRUE;
    for (r->get_EOF(&eof); !eof; r->MoveNext(), r->get_EOF(&eof)) {
        ComPtr<IRectangle> extent;
        // The layer holds points, so a record's extent has no size and its left and top are the
        // point itself.
        ASSERT_EQ(r->get_RecordExtent(extent.put()), S_OK);
        double x = 0, y = 0;
        extent->get_Left(&x);
        extent->get_Top(&y);
        const double d = std::hypot(x - 10, y - 50);
        // Equal distances are allowed; only a step back towards the centre fails.
        EXPECT_GE(d, last);
        last = d;
        ++count;
    }
    // With no record or only one, any order would pass, so the search must find several.
    EXPECT_GT(count, 5);
}

TEST_F(LayerSearchTest, PointInPolygonFindsTheCounty) {
    Open("r-cran-sf/nc.shp");
    // Raleigh lies in Wake County.
    ComPtr<IPoint> raleigh;
    *raleigh.put() = NewPointObject(CPointFloat64{-78.64, 35.78});
    ComPtr<IRecordset> r;
    ASSERT_EQ(Search().SearchShape(raleigh.get(), mcPointInPolygon, nullptr, r.put()), S_OK);
    int32_t count = 0;
    Variant name(u"NAME");
    VARIANT value;
    VariantInit(&value);
    // A new Recordset stands on its first record, so the value is read without moving first.
    ASSERT_EQ(r->get_Value(name.get(), &value), S_OK);
    // The string member of the union may be read only when the type says it is a string, so the
    // test stops here otherwise.
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"Wake");
    // This frees the string, so it comes after the comparison.
    VariantClear(&value);
    r->MoveNext();
    // The flag starts false, so a get_EOF that leaves it unset fails the check. Being at the end
    // after one move shows that exactly one record was found.
    VARIANT_BOOL eof = VARIANT_FALSE;
    r->get_EOF(&eof);
    EXPECT_EQ(eof, VARIANT_TRUE) << "one county";
    (void)count;
}

TEST_F(LayerSearchTest, BufferSearchEqualsGdalBuffer) {
    Open("r-cran-sf/nc.shp");
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{-79.0, 35.8});
    for (eSearchMethod method : {mcIntersect, mcInside, mcPointInPolygon}) {
        SCOPED_TRACE(method);
        ComPtr<IRecordset> r;
        ASSERT_EQ(Search().SearchBuffer(center.get(), 0.8, method, nullptr, r.put()), S_OK);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, -79.0, 35.8);
        // The last argument is the number of segments in a quarter circle, so the buffer is a
        // polygon of 72 sides lying slightly inside the true circle. The searched ids must match
        // that polygon, so a different count here could change the answer for a county close to
        // the edge.
        OGRGeometryH buffer = OGR_G_Buffer(point, 0.8, 18);
        const Ids expected = OgrIds(path_, nullptr, [&](OGRGeometryH g) {
            // Here point in polygon is expected to answer as inside does, unlike in the distance
            // search above, where it answers as intersect.
            return method == mcIntersect ? OGR_G_Intersects(g, buffer) != 0 : OGR_G_Within(g, buffer) != 0;
        });
        OGR_G_DestroyGeometry(buffer);
        OGR_G_DestroyGeometry(point);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(RecordsetIds(r.get()), expected);
    }
}

// A buffer that leaves nothing finds nothing, whatever the method.
TEST_F(LayerSearchTest, BufferThatLeavesNothingFindsNothing) {
    Open("r-cran-sf/nc.shp");
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{-79.0, 35.8});
    for (eSearchMethod method : {mcIntersect, mcInside, mcPointInPolygon}) {
        SCOPED_TRACE(method);
        ComPtr<IRecordset> r;
        // Shrinking a point leaves an empty geometry. The call still succeeds and yields an empty
        // Recordset instead of an error.
        ASSERT_EQ(Search().SearchBuffer(center.get(), -0.5, method, nullptr, r.put()), S_OK);
        EXPECT_TRUE(RecordsetIds(r.get()).empty());
    }
}

TEST_F(LayerSearchTest, ExpressionSearchAndAllRecords) {
    Open("r-cran-sf/nc.shp");
    // The two expression languages differ: here LIKE is a function with `*` as its wildcard and
    // double quotes around text, while GDAL takes an operator with `%` and single quotes. The two
    // texts must be changed together.
    BStr expression(u"LIKE(NAME, \"A*\") And BIR74 > 1000");
    ComPtr<IRecordset> r;
    ASSERT_EQ(Search().SearchExpression(expression.get(), r.put()), S_OK);
    EXPECT_EQ(RecordsetIds(r.get()), OgrIds(path_, "NAME LIKE 'A%' AND BIR74 > 1000", [](OGRGeometryH) { return true; }));
    ComPtr<IRecordset> all;
    ASSERT_EQ(Search().AllRecords(all.put()), S_OK);
    int32_t count = 0;
    all->get_RecordCount(&count);
    EXPECT_EQ(count, 100);
    // The count alone would not notice a record listed twice; 100 distinct ids do.
    EXPECT_EQ(RecordsetIds(all.get()).size(), 100u);
}

TEST_F(LayerSearchTest, Refusals) {
    Open("r-cran-sf/nc.shp");
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{-79.0, 35.8});
    ComPtr<IRecordset> r;
    // Clearing the thread's error object first makes sure the text read below comes from this call
    // and not from an earlier one.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Search().SearchShape(center.get(), static_cast<eSearchMethod>(3), nullptr, r.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"Invalid search method.");
    EXPECT_EQ(Search().SearchBuffer(center.get(), 1, static_cast<eSearchMethod>(-1), nullptr, r.put()), E_INVALIDARG)
        << "negative methods are out of range too";
    EXPECT_EQ(Search().SearchShape(nullptr, mcIntersect, nullptr, r.put()), E_POINTER);
    EXPECT_EQ(Search().SearchByDistance(center.get(), 1, nullptr, nullptr), E_POINTER);
    // Layer and expression are both missing here. With a layer a null expression gives
    // E_INVALIDARG, so E_FAIL shows that the layer is checked first.
    EXPECT_EQ(CLayerSearch(nullptr, nullptr, 0).SearchExpression(nullptr, r.put()), E_FAIL);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Search().SearchExpression(nullptr, r.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"The expression is empty.");
    EXPECT_EQ(Search().SearchExpression(BStr(u"").get(), r.put()), E_INVALIDARG);

    // Cut at the NUL, these would select what "BIR74 > 1" selects.
    const BStr withNul(std::u16string_view(u"BIR74 > 1\0 Or True", 18));
    // The length 18 is given explicitly, 9 characters before the NUL, the NUL itself and 8 after
    // it, because a plain literal would end at the NUL. Both modes must refuse the text before
    // anything is compiled or handed on.
    for (int passthrough : {0, 1}) {
        SCOPED_TRACE(passthrough ? "passed through" : "compiled");
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(Search(passthrough).SearchExpression(withNul.get(), r.put()), E_INVALIDARG);
        EXPECT_EQ(ErrorText(), u"The expression holds a NUL character.");
        EXPECT_FALSE(r);
        EXPECT_EQ(Search(passthrough).SearchByDistance(center.get(), 1, withNul.get(), r.put()), E_INVALIDARG);
        EXPECT_FALSE(r);
    }

    BStr misspelt(u"Lenn(NAME) > 3");
    SetErrorInfo(0, nullptr);
    // Only failure is required, not a particular HRESULT; the text below is what is fixed.
    EXPECT_TRUE(FAILED(Search().SearchExpression(misspelt.get(), r.put())));
    EXPECT_EQ(ErrorText(), u"Invalid expression syntax");
    EXPECT_FALSE(r);
    // Passed through, the text is the source's business: a shapefile reads
    // no such text, so every record passes.
    ComPtr<IRecordset> passed;
    EXPECT_EQ(Search(1).SearchExpression(misspelt.get(), passed.put()), S_OK);
    EXPECT_TRUE(passed);

    // Nothing found: a Recordset without records, not Nothing.
    ComPtr<IPoint> sea;
    *sea.put() = NewPointObject(CPointFloat64{0, 0});
    ComPtr<IRecordset> none;
    ASSERT_EQ(Search().SearchByDistanceEx(sea.get(), 0.1, mcIntersect, nullptr, VARIANT_FALSE, none.put()), S_OK);
    ASSERT_TRUE(none);
    EXPECT_EQ(RecordsetIds(none.get()), Ids{});
    VARIANT_BOOL eof = VARIANT_FALSE;
    none->get_EOF(&eof);
    EXPECT_EQ(eof, VARIANT_TRUE);
    // A shapefile has no separate attribute table.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Search().NewRecord(none.put()), E_FAIL);
    EXPECT_EQ(ErrorText(), u"An error occured or the data source does not support record editing.");
}

TEST_F(LayerSearchTest, PointInPolygonOnlyOnPolygonLayers) {
    Open("r-cran-sf/storms_xyz.shp");
    ComPtr<IPoint> center;
    *center.put() = NewPointObject(CPointFloat64{-50, 30});
    ComPtr<IRecordset> r;
    SetErrorInfo(0, nullptr);
    // The HRESULT is the same as for a method out of range, so only the text tells the two
    // refusals apart.
    EXPECT_EQ(Search().SearchShape(center.get(), mcPointInPolygon, nullptr, r.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"Invalid search method. PointInPolygon is supported for polygonal layers only.");
}

}  // namespace
}  // namespace korvel

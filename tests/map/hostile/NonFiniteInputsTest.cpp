// NaN and infinite coordinates handed to a Map by API calls and in files.
// Each is refused or kept out of the extents, so that after ZoomFull the
// Map's full extent stays finite and an intact layer beside it still draws.
#include "../object/MapTestSupport.h"
#include "HostileFixtures.h"
#include "support/AdoSupport.h"
#include "support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// A NaN compares false with everything, itself included, while an infinity wins any min or max, so
// the two can spoil an extent in different ways: one slips past a range test, the other stretches
// the bounds without end.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Red and blue are equal, so the value reads the same in RGB and BGR order, and the pixel count at
// the end can compare bitmap values with it directly.
constexpr uint32_t kBackground = 0xFF00FF;

// The flag starts as false, so a call that leaves it untouched counts as not added. The HRESULT is
// expected to be S_OK either way; a refusal told by the flag alone is left to the caller to judge.
bool AddObject(ICMap* map, IDispatch* object) {
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(Dispatch(object), &added), S_OK);
    return added == VARIANT_TRUE;
}

// The stream is a temporary: it is flushed and closed at the end of the statement, before anything
// reads the file. Binary mode keeps the line ends as given.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct NonFiniteCase {
    const char* input;
    // Hands the input to the Map (which holds the intact layer); checks
    // what the call answers.
    std::function<void(ICMap*, const testsupport::TempFolder&)> apply;
};

// Adds a small TIFF placed by a world file of the given text; the add must
// fail.
std::function<void(ICMap*, const testsupport::TempFolder&)> TiffWithWorldFile(const std::string& world) {
    // The text is captured by value because the lambda runs later, from the case loop, when the
    // argument it was made from is gone.
    return [world](ICMap* map, const testsupport::TempFolder& temp) {
        const fs::path tif = temp.Path() / "placed.tif";
        // The single quotes keep a path with spaces in one piece. A skip here returns from this
        // lambda alone, so the case loop has to ask IsSkipped afterwards to end the test.
        if (std::system(("gdal_create -of GTiff -outsize 8 8 -bands 3 -burn 90 '" + tif.string() + "' >/dev/null 2>&1")
                            .c_str()) != 0)
            GTEST_SKIP() << "gdal_create is not installed";
        // The world file shares the picture's base name, which is how the two are paired, and must
        // be in place before the add reads it.
        WriteText(temp.Path() / "placed.tfw", world);
        EXPECT_FALSE(AddLayerByPath(map, temp.Wide("placed.tif")));
    };
}

// The top layer's extent, which its finite records make alone, and that of
// its Recordset (what a walk of its records shows).
void ExpectLayerExtent(ICMap* map, const DRect& expected) {
    // A failed ASSERT leaves this function only; the calling case and the checks after it still
    // run.
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    const DRect read = ReadRect(extent.get());
    // DRect takes xmin, ymax, xmax, ymin: points (1, 1) and (4, 2) give DRect(1, 2, 4, 1). Exact
    // comparison works because such small whole numbers have exact doubles.
    EXPECT_EQ(read, expected) << read.xmin << " " << read.ymax << " " << read.xmax << " " << read.ymin;
    ComPtr<IRecordset> records;
    ASSERT_EQ(layer->get_Recordset(records.put()), S_OK);
    ComPtr<IRectangle> full;
    ASSERT_EQ(records->get_FullExtent(full.put()), S_OK);
    const DRect walked = ReadRect(full.get());
    // The Recordset's extent is held to being finite, not to matching the expected box.
    EXPECT_TRUE(std::isfinite(walked.xmin) && std::isfinite(walked.ymax) && std::isfinite(walked.xmax) &&
                std::isfinite(walked.ymin))
        << walked.xmin << " " << walked.ymax << " " << walked.xmax << " " << walked.ymin;
}

// A host recordset over a table made here from the script.
std::function<void(ICMap*, const testsupport::TempFolder&)> SqliteTable(const std::string& script,
                                                                        const DRect& extent) {
    // Script and extent are copied into the lambda, since the temporaries passed in the case table
    // are destroyed before the loop runs it.
    return [script, extent](ICMap* map, const testsupport::TempFolder& temp) {
        const std::string db = (temp.Path() / "far.sqlite").string();
        testsupport::MakeDatabase(db, script);
        // The query names the table, so each script has to create one called far.
        ComPtr<_Recordset> rs = testsupport::OpenRecordset(u"SELECT * FROM far", testsupport::ConnectionTo(db));
        ASSERT_TRUE(rs);
        EXPECT_TRUE(AddObject(map, rs.get()));
        ExpectLayerExtent(map, extent);
    };
}

TEST(NonFiniteInputs, FullExtentStaysFiniteAndTheIntactLayerDraws) {
    // The TIFF cases stand last: without gdal_create the first of them ends the whole test, and by
    // then the others have run.
    const std::vector<NonFiniteCase> cases = {
        {"DynamicPoints.AddPoint",
         [](ICMap* map, const testsupport::TempFolder&) {
             ComPtr<IDynamicPoints> points = Create<IDynamicPoints>(CLSID_DynamicPoints, IID_IDynamicPoints);
             // The pairs put the bad value in x alone, in y alone and in both, so checking a
             // single coordinate would not pass.
             const double refused[][2] = {{kNaN, 1.0}, {1.0, kInf}, {-kInf, kNaN}};
             for (const auto& xy : refused)
                 EXPECT_EQ(points->AddPoint(xy[0], xy[1], nullptr, nullptr), E_INVALIDARG) << xy[0] << " " << xy[1];
             int32_t count = -1;
             points->get_Count(&count);
             EXPECT_EQ(count, 0);
             // A finite point is still taken after the refusals. At (1, 1) it lies inside the
             // intact layer's box, so the full extent expected below is unchanged.
             EXPECT_EQ(points->AddPoint(1, 1, nullptr, nullptr), S_OK);
             EXPECT_TRUE(AddObject(map, points.get()));
         }},
        {"DynamicLayer.AddShape",
         [](ICMap* map, const testsupport::TempFolder&) {
             ComPtr<IDynamicLayer> layer = Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
             ComPtr<IPoint> nowhere = NewPoint(kNaN, 1);
             ComPtr<IPoints> line = Create<IPoints>(CLSID_points, IID_IPoints);
             line->AddPoint(0, 0);
             // The first vertex is finite and the second is not, so AddShape has to look beyond
             // the start of the line to refuse it.
             line->AddPoint(kInf, 1);
             for (IDispatch* shape : {static_cast<IDispatch*>(nowhere.get()), static_cast<IDispatch*>(line.get())}) {
                 // Starting from 7 shows that the refused call itself writes -1.
                 int32_t id = 7;
                 EXPECT_EQ(layer->AddShape(shape, nullptr, Missing(), &id), E_INVALIDARG);
                 EXPECT_EQ(id, -1);
             }
             int32_t count = -1;
             layer->get_Count(&count);
             EXPECT_EQ(count, 0);
             // Nor does an item take such a shape in place of its own.
             int32_t id = -1;
             // This item gets index 0, the one putref_Shape is aimed at below.
             ASSERT_EQ(layer->AddShape(NewPoint(2, 2).get(), nullptr, Missing(), &id), S_OK);
             ComPtr<ICShape> shape = Create<ICShape>(CLSID_Shape, IID_ICShape);
             shape->MakeRectangle(1, 2, 3, 1);
             ComPtr<IPoints> far = Create<IPoints>(CLSID_points, IID_IPoints);
             far->AddPoint(kInf, kInf);
             VARIANT_BOOL added = VARIANT_FALSE;
             shape->AddPart(far.get(), &added);
             // AddPart may turn the infinite part away itself. The Shape is then still finite and
             // gives putref_Shape nothing to refuse, so that check is passed over.
             if (added) {
                 EXPECT_EQ(layer->putref_Shape(0, shape.get()), E_INVALIDARG);
             }
             EXPECT_TRUE(AddObject(map, layer.get()));
         }},
        {"MIF records with an infinite coordinate",
         [](ICMap* map, const testsupport::TempFolder& temp) {
             // 1e400 is beyond the largest double, about 1.8e308. The Pline hides its infinity in
             // the last vertex. The finite points, (1, 2) and (4, 1), lie inside the intact
             // layer's box.
             temp.Write("far.mif", "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  n Integer\nData\n\n"
                                   "Point 1 2\nPoint 1e400 2\nPline 3\n0 0\n1 1\n2 -inf\nPoint 4 1\n");
             // One attribute row for each of the four objects, the unusable ones included, so that
             // rows and objects stay paired.
             temp.Write("far.mid", "1\n2\n3\n4\n");
             EXPECT_TRUE(AddLayerByPath(map, temp.Wide("far.mif")));
         }},
        // 9e999 is stored as infinity.
        {"SQLite X/Y row with an infinite X",
         SqliteTable("CREATE TABLE far (x REAL, y REAL); INSERT INTO far VALUES (1, 1);"
                     "INSERT INTO far VALUES (9e999, 2); INSERT INTO far VALUES (4, 2);",
                     DRect(1, 2, 4, 1))},
        // WKB points (1, 1), (-infinity, 2) and (4, 2).
        {"SQLite WKB point at infinity",
         SqliteTable("CREATE TABLE far (GEOMETRY BLOB);"
                     "INSERT INTO far VALUES (x'0101000000000000000000F03F000000000000F03F');"
                     "INSERT INTO far VALUES (x'0101000000000000000000F0FF0000000000000040');"
                     "INSERT INTO far VALUES (x'010100000000000000000010400000000000000040');",
                     DRect(1, 2, 4, 1))},
        {"DynamicLayer point moved to infinity after the add",
         [](ICMap* map, const testsupport::TempFolder&) {
             ComPtr<IDynamicLayer> layer = Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
             ComPtr<IPoint> near = NewPoint(1, 1);
             ComPtr<IPoint> moved = NewPoint(2, 2);
             int32_t id = -1;
             ASSERT_EQ(layer->AddShape(near.get(), nullptr, Missing(), &id), S_OK);
             ASSERT_EQ(layer->AddShape(moved.get(), nullptr, Missing(), &id), S_OK);
             EXPECT_TRUE(AddObject(map, layer.get()));
             // The point was finite when AddShape took it, so a check on entry cannot catch this;
             // the extent must leave it out when it is read later.
             ASSERT_EQ(moved->put_X(kInf), S_OK);
             ComPtr<IRectangle> extent;
             ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
             // The near point alone makes a box of no size. Had the layer kept counting the moved
             // point at (2, 2), the answer would be DRect(1, 2, 2, 1).
             EXPECT_EQ(ReadRect(extent.get()), DRect(1, 1, 1, 1));
             ExpectLayerExtent(map, DRect(1, 1, 1, 1));
         }},
        {"TIFF whose world file has a NaN term", TiffWithWorldFile("1\n0\n0\n-1\n2\nnan\n")},
        {"TIFF whose world file has cells of no size", TiffWithWorldFile("0\n0\n0\n0\n2\n2\n")},
    };
    // Unit squares at (0, 0), (2, 2) and (4, 0) reach x = 5 and y = 3. The finite coordinates in
    // the cases lie within this box, so one expected extent serves them all.
    const DRect intactExtent(0, 3, 5, 0);
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.input);
        // A new folder for each case lets file names repeat. Declared before the Map, it is
        // destroyed after it.
        testsupport::TempFolder temp;
        const fs::path shp = temp.Path() / "intact.shp";
        WritePolygonShapefile(shp, {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)}, {"alpha", "beta", "gamma"});
        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        map->put_BackColor(kBackground);
        // The intact layer goes in first, so a layer added by the case lies above it at index 0,
        // where ExpectLayerExtent looks.
        ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(shp.string())));

        c.apply(map.get(), temp);
        if (IsSkipped()) return;
        ASSERT_EQ(map->ZoomFull(), S_OK);

        ComPtr<IRectangle> full;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        const DRect extent = ReadRect(full.get());
        EXPECT_EQ(extent, intactExtent) << extent.xmin << " " << extent.ymax << " " << extent.xmax << " " << extent.ymin;
        const DRect view = Extent(map.get());
        // The view is wider in proportion than the data, 200 by 100 pixels against 5 by 3 units,
        // so it need not equal the full extent and is checked for finite edges only.
        EXPECT_TRUE(std::isfinite(view.xmin) && std::isfinite(view.xmax) && std::isfinite(view.ymin) &&
                    std::isfinite(view.ymax));

        // The intact layer's squares are in the picture.
        HostBitmap bitmap(200, 100);
        ASSERT_TRUE(bitmap.Valid());
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        int drawn = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) drawn += bitmap.At(x, y) != kBackground;
        // With 3 units over 100 pixels a unit is at most about 33 pixels, and three filled squares
        // some 3,300 pixels; 300 is well below that, yet a blank picture fails.
        EXPECT_GT(drawn, 300);
    }
}

}  // namespace
}  // namespace korvel::test

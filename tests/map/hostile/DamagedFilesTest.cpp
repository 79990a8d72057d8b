// Damaged shapefile sets a host may be handed: each is made here from an
// intact one, added to a Map and searched, read and drawn. None may crash
// the host, and none may poison the Map (a NaN extent hides every layer).
#include "../object/MapTestSupport.h"
#include "HostileFixtures.h"
#include "support/TempFolder.h"
#include "support/ErrorText.h"

#include <cmath>
#include <functional>
#include <limits>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three unit squares, "alpha", "beta", "gamma": x 0..5, y 0..3.
std::vector<FixtureRing> IntactRings() { return {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)}; }

using testsupport::ErrorText;

struct DamageCase {
    const char* fault;
    // Writes the set at `shp`, damaged.
    std::function<void(const fs::path& shp)> make;
    int32_t records;    // as the layer reports them
    int32_t fields;     // 0 when the table is refused
    DRect extent;       // the layer's and so the Map's full extent
    bool allBuffered;   // every record's shape takes a buffer
};

class DamagedFiles : public ::testing::Test {
protected:
    testsupport::TempFolder temp_;
};

TEST_F(DamagedFiles, OpenReadSearchAndDraw) {
    const DRect whole(0, 3, 5, 0);
    const auto intact = [](const fs::path& shp) { WritePolygonShapefile(shp, IntactRings(), {"alpha", "beta", "gamma"}); };
    const DamageCase cases[] = {
        {"intact", intact, 3, 2, whole, true},
        {"shp header box NaN", [&](const fs::path& shp) { intact(shp); PatchDouble(shp, 36, kNaN); }, 3, 2, whole, true},
        {"shp header box infinite", [&](const fs::path& shp) { intact(shp); PatchDouble(shp, 52, kInf); }, 3, 2, whole, true},
        {"shp header box inverted", [&](const fs::path& shp) { intact(shp); PatchDouble(shp, 36, 10.0); }, 3, 2, whole, true},
        // Entries past the declared length would point anywhere.
        {"shx longer than its header says",
         [&](const fs::path& shp) {
             intact(shp);
             AppendToFile(fs::path(shp).replace_extension(".shx"), std::string("\x7f\xff\xff\x00\x00\x00\x00\x10", 8));
         },
         3, 2, whole, true},
        // ID(9) + NAME(20) + the flag byte make 30; the header claims 12.
        {"dbf fields wider than its record",
         [&](const fs::path& shp) {
             intact(shp);
             const uint16_t shortRecord = 12;
             PatchFile(fs::path(shp).replace_extension(".dbf"), 10, &shortRecord, 2);
         },
         3, 0, whole, true},
        // shapelib writes the infinite box into the header too: the extent
        // comes from the finite records.
        {"record with an infinite coordinate",
         [](const fs::path& shp) {
             std::vector<FixtureRing> rings = IntactRings();
             rings[2].xs[2] = kInf;
             WritePolygonShapefile(shp, rings);
         },
         3, 2, DRect(0, 3, 3, 0), false},
        // shapelib leaves the NaN out of the record's box.
        {"record with a NaN coordinate",
         [](const fs::path& shp) {
             std::vector<FixtureRing> rings = IntactRings();
             rings[0].ys[0] = rings[0].ys[4] = kNaN;
             WritePolygonShapefile(shp, rings);
         },
         3, 2, whole, false},
    };
    int n = 0;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path shp = temp_.Path() / ("set" + std::to_string(n++) + ".shp");
        c.make(shp);

        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        map->put_BackColor(0x00FF00FF);
        ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(shp.string())));

        ComPtr<IRectangle> full;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        const DRect extent = ReadRect(full.get());
        EXPECT_EQ(extent, c.extent) << extent.xmin << " " << extent.ymax << " " << extent.xmax << " " << extent.ymin;
        const DRect view = Extent(map.get());
        EXPECT_TRUE(std::isfinite(view.xmin) && std::isfinite(view.xmax) && std::isfinite(view.ymin) &&
                    std::isfinite(view.ymax));

        ComPtr<ICLayer> layer;
        ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
        ComPtr<IRecordset> records;
        ASSERT_EQ(layer->get_Recordset(records.put()), S_OK);
        int32_t count = -1, fields = -1;
        records->get_RecordCount(&count);
        records->get_FieldCount(&fields);
        EXPECT_EQ(count, c.records);
        EXPECT_EQ(fields, c.fields);

        // Every record reads; its shape is buffered or refused, and a
        // refused shape is named as the culprit of a buffer search.
        int buffered = 0;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (records->get_EOF(&eof); !eof; records->MoveNext(), records->get_EOF(&eof)) {
            ComPtr<ICShape> shape;
            ASSERT_EQ(records->get_Shape(shape.put()), S_OK);
            ComPtr<ICShape> buffer;
            if (shape->Buffer(0.25, buffer.put()) == S_OK) {
                ++buffered;
                continue;
            }
            EXPECT_EQ(buffer.get(), nullptr);
            ComPtr<IRecordset> found;
            EXPECT_EQ(layer->SearchBuffer(shape.get(), 0.25, mcIntersect, nullptr, found.put()), E_INVALIDARG);
            EXPECT_EQ(ErrorText(), u"Invalid shape coordinates.");
        }
        EXPECT_EQ(buffered == c.records, c.allBuffered);
        ComPtr<ICShape> circle = Create<ICShape>(CLSID_Shape, IID_ICShape);
        circle->MakeCircle(1, 1, 1);
        for (double distance : {std::nan(""), kInf, -kInf}) {
            ComPtr<IRecordset> found;
            SetErrorInfo(0, nullptr);
            EXPECT_EQ(layer->SearchBuffer(circle.get(), distance, mcIntersect, nullptr, found.put()), E_INVALIDARG);
            EXPECT_EQ(ErrorText(), u"Invalid distance.");
        }

        // The layer is in the picture.
        HostBitmap bitmap(200, 100);
        ASSERT_TRUE(bitmap.Valid());
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        int drawn = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) drawn += bitmap.At(x, y) != 0xFF00FF;
        EXPECT_GT(drawn, 100);
    }
}

}  // namespace
}  // namespace korvel::test

// The road index that snapping reads: the nearest roads to a point (every
// road at the one shortest distance within the radius, in record order)
// agree with measuring every road, and each road's running length with the
// lengths of its segments, on West Oakland's roads and on a small layer of
// multi-part, crossing and single-point roads.
#include "datasources/IRecset.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/planar/Distances.h"
#include "platform/comrt/ComPtr.h"
#include "routing/route/CRoadIndex.h"
#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

using namespace korvel;
using testsupport::SRoad;

// Every record's points, read for the check without the index.
std::vector<std::vector<std::vector<CPointFloat64>>> ReadParts(IRecset* cursor) {
    std::vector<std::vector<std::vector<CPointFloat64>>> roads;
    for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        ComPtr<IShape> shape;
        std::vector<std::vector<CPointFloat64>> parts;
        if (cursor->GetShape(shape.put(), 1) && shape) {
            for (int part = 0; part < shape->GetPartCount(); ++part) {
                int count = 0;
                const CPointFloat64* p = shape->GetPartPoints(part);
                if (p && shape->GetPartPointCount(part, &count)) parts.emplace_back(p, p + count);
            }
        }
        roads.push_back(parts);
    }
    return roads;
}

void CheckLayer(const std::filesystem::path& layer, double radius, int points) {
    ComPtr<IGeoDS> source;
    ASSERT_TRUE(OpenVectorDataSource(FromUtf8(layer.string()), u"", source.put(), nullptr));
    ComPtr<IRecset> cursor;
    ASSERT_TRUE(source->GetAllRecords(cursor.put()));
    CRoadIndex index;
    ASSERT_TRUE(index.Build(cursor.get()));
    const auto roads = ReadParts(cursor.get());

    for (size_t r = 0; r < roads.size(); ++r) {
        std::vector<CPointFloat64> all;
        for (const auto& part : roads[r]) all.insert(all.end(), part.begin(), part.end());
        const auto along = index.Along(int32_t(r));
        ASSERT_EQ(along.size(), all.size()) << r;
        double running = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i > 0) running += std::hypot(all[i].x - all[i - 1].x, all[i].y - all[i - 1].y);
            EXPECT_EQ(along[i], running) << r << " " << i;
        }
        // And summed from the last point, as a line drawn backwards adds it.
        const auto behind = index.Behind(int32_t(r));
        ASSERT_EQ(behind.size(), all.size()) << r;
        running = 0;
        for (size_t i = all.size(); i-- > 0;) {
            if (i + 1 < all.size()) running += std::hypot(all[i].x - all[i + 1].x, all[i].y - all[i + 1].y);
            EXPECT_EQ(behind[i], running) << r << " " << i;
        }
    }

    // Points on vertices (junctions, where roads tie), part-way along
    // segments, off the roads and far away.
    std::mt19937 random(5);
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    std::vector<CPointFloat64> vertices;
    for (const auto& road : roads)
        for (const auto& part : road)
            for (const auto& p : part) {
                vertices.push_back(p);
                xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
                ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
            }
    ASSERT_FALSE(vertices.empty());
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<int32_t> nearest;
    int tied = 0;
    for (int q = 0; q < points; ++q) {
        const CPointFloat64 v = vertices[random() % vertices.size()], w = vertices[random() % vertices.size()];
        CPointFloat64 p;
        switch (q % 4) {
        case 0: p = v; break;
        case 1: {
            const double t = unit(random);
            p = {v.x + t * (w.x - v.x), v.y + t * (w.y - v.y)};
            break;
        }
        case 2: p = {v.x + (unit(random) - 0.5) * radius, v.y + (unit(random) - 0.5) * radius}; break;
        default:
            p = {xmin + unit(random) * (xmax - xmin) * 1.4 - 0.2 * (xmax - xmin),
                 ymin + unit(random) * (ymax - ymin) * 1.4 - 0.2 * (ymax - ymin)};
        }
        double best = -1;
        std::vector<int32_t> expected;
        for (size_t r = 0; r < roads.size(); ++r) {
            const double d = index.Distance(int32_t(r), p);
            if (d < 0 || d > radius || (best >= 0 && d > best)) continue;
            if (best < 0 || d < best) expected.clear();
            best = d;
            expected.push_back(int32_t(r));
        }
        EXPECT_EQ(index.Nearest(p, radius, &nearest), best) << p.x << " " << p.y;
        EXPECT_EQ(nearest, expected) << p.x << " " << p.y;
        tied += expected.size() > 1;
    }
    EXPECT_GT(tied, 0) << "no point was at a junction";
}

TEST(RoadIndex, NearestRoadsAgreeWithMeasuringEveryRoad) {
    testsupport::TempFolder folder;
    // A crossing, a two-part road whose parts chain, one whose parts do
    // not, a road of one point, a diagonal sharing an end with others.
    const std::vector<SRoad> roads = {
        {{{{0, 0, 100, 0}}}, {}},
        {{{{50, -50, 50, 50}}}, {}},
        {{{{100, 0, 150, 20}}, {{150, 20, 200, 0}}}, {}},
        {{{{0, 100, 40, 100}}, {{60, 100, 100, 100}}}, {}},
        {{{{75, 75}}}, {}},
        {{{{0, 0, 100, 100, 200, 0}}}, {}},
    };
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 10, 0}}, roads);
    CheckLayer(folder.Path() / "roads.shp", 30, 2000);
}

TEST(RoadIndex, NearestRoadsOnARealLayer) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const std::filesystem::path roads =
        root ? std::filesystem::path(root) / "routing/west-oakland/roads.shp" : std::filesystem::path();
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    CheckLayer(roads, 100, 4000);
}

}  // namespace

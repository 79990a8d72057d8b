// Opening a road layer with its network and turn-restriction files.
#include "routing/net/CRouteLoader.h"

#include "routing/builder/CRouteNetBuilder.h"
#include "routing/support/RoadLayer.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace korvel;
using testsupport::TempFolder;

class RouteLoaderTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so every test gets its own folder and may
    // overwrite these files.
    void SetUp() override {
        std::filesystem::create_directory(folder.Path() / "nets");
        // The two roads meet at (10, 0), so the turn from a to b exists and can be forbidden. Each
        // is 10 units long, which the network stores as 100.
        testsupport::WriteRoadLayer(folder.Path() / "streets", {{"ID", FTString, 8, 0}},
                                    {{{{{0, 0, 10, 0}}}, {"a"}}, {{{{10, 0, 10, 10}}}, {"b"}}});
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        ASSERT_EQ(builder.BuildNetwork(folder.Wide("streets.shp"), folder.Wide("STREETS.rtn"), nullptr), 1);
        ASSERT_EQ(builder.BuildNetwork(folder.Wide("streets.shp"), folder.Wide("nets/other.RTN"), nullptr), 1);
        folder.Write("t.xml", "<TurnRestrictions><tr from='a' to='b'/></TurnRestrictions>");
        auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
        ASSERT_EQ(turns->BuildIndex(folder.Wide("streets.shp"), u"ID", folder.Wide("t.xml"), folder.Wide("streets.TRI"),
                                    nullptr, nullptr),
                  1);
        testsupport::WriteRoadLayer(folder.Path() / "blocks", {{"ID", FTString, 8, 0}},
                                    {{{{{0, 0, 1, 0, 1, 1, 0, 0}}}, {"x"}}}, SHPT_POLYGON);
    }

    static bool HasRestrictions(IRouteNet* network) {
        ComPtr<ITurnRestrictions> turns;
        // The call succeeds even when there are no restrictions; only the pointer, left null,
        // tells the difference.
        EXPECT_EQ(network->GetTurnRestrictions(turns.put()), 1);
        return bool(turns);
    }

    TempFolder folder;
};

TEST_F(RouteLoaderTest, CompanionFilesAreFoundBesideTheLayerWhateverTheirCase) {
    CRouteLoader loader;
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, u""), 1);
    ASSERT_TRUE(loader.Network());
    // The layer is streets.shp but its network was saved as STREETS.rtn, so a length here shows
    // that the name was matched without regard to case.
    EXPECT_EQ(loader.Network()->GetLinkLength(2), 100);
    EXPECT_TRUE(HasRestrictions(loader.Network()));
    SRouteOptions options;
    ComPtr<ITurnRestrictions> turns;
    loader.Network()->GetTurnRestrictions(turns.put());
    // Turns are asked for by record number counted from 0: record 0 is a, record 1 is b, and the
    // XML forbids going from a to b.
    EXPECT_EQ(turns->IsTurnAllowed(0, 1, options), 0);
}

TEST_F(RouteLoaderTest, ANetworkElsewhereStillTakesTheRestrictionsBesideTheLayer) {
    CRouteLoader loader;
    // The folder nets holds no restriction index, so the one found must come from the layer's own
    // folder.
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, folder.Wide("nets/other.RTN")), 1);
    EXPECT_TRUE(HasRestrictions(loader.Network()));
}

TEST_F(RouteLoaderTest, ADamagedIndexLeavesTheNetworkWithoutRestrictions) {
    // Replaces the index made in SetUp with five bytes. Restrictions are optional, so opening
    // still succeeds without them.
    folder.Write("streets.TRI", "TRI1\x05");
    CRouteLoader loader;
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, u""), 1);
    EXPECT_FALSE(HasRestrictions(loader.Network()));
}

TEST_F(RouteLoaderTest, FailuresLeaveNoNetwork) {
    CRouteLoader loader;
    // Opening a good network first gives the next failure something to drop: a failed open must
    // not leave the earlier network in place.
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, u""), 1);
    EXPECT_EQ(loader.OpenNetwork(folder.Wide("blocks.shp"), nullptr, u""), 0);
    EXPECT_FALSE(loader.Network());
    EXPECT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, folder.Wide("nets/none.RTN")), 0);
    EXPECT_FALSE(loader.Network());
    EXPECT_EQ(loader.OpenNetwork(folder.Wide("none.shp"), nullptr, u""), 0);
    // The tag is right but the rest is not, so the failure comes from reading the contents and not
    // from a missing file.
    folder.Write("nets/junk.RTN", "RTN10junk");
    EXPECT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, folder.Wide("nets/junk.RTN")), 0);
    EXPECT_FALSE(loader.Network());
}

TEST_F(RouteLoaderTest, ANetworkOutlivesItsLoader) {
    ComPtr<IRouteNet> kept;
    {
        CRouteLoader loader;
        ASSERT_EQ(loader.OpenNetwork(folder.Wide("streets.shp"), nullptr, u""), 1);
        // This takes a reference of its own, so the network stays alive after Close and after the
        // loader is destroyed.
        kept = ComPtr<IRouteNet>(loader.Network());
        loader.Close();
        EXPECT_FALSE(loader.Network());
    }
    EXPECT_EQ(kept->GetLinkLength(-1), 100);
}

}  // namespace

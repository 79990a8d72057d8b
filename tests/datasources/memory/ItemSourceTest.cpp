// The in-memory item store: item operations by position and id, the LABEL
// and TAG fields, the extent walk, and searches against a scan through
// adds, removals, replacements and shapes the host moves behind the
// store's back.
#include "datasources/IRecset.h"
#include "datasources/memory/CGraphDS.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/objects/CCShape.h"
#include "geometry/objects/ShapeEditWatch.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace korvel {
namespace {

ComPtr<ICShape> Box(double left, double top, double right, double bottom) {
    IDispatch* made = CreateShapeObject();
    ComPtr<ICShape> shape;
    made->QueryInterface(IID_ICShape, reinterpret_cast<void**>(shape.put()));
    made->Release();
    shape->MakeRectangle(left, top, right, bottom);
    // As the DynamicLayer does with the shapes it stores.
    WatchShapeObject(shape.get());
    return shape;
}

SGraphItem Item(int32_t id, ComPtr<ICShape> shape = {}, const char16_t* label = u"") {
    SGraphItem item;
    item.id = id;
    item.shape = std::move(shape);
    item.label = label;
    return item;
}

std::vector<int32_t> ItemIds(CGraphDS* store) {
    std::vector<int32_t> ids;
    for (int i = 0; i < store->GetItemCount(); ++i) ids.push_back(store->ItemAt(i)->id);
    return ids;
}

TEST(ItemSource, OperationsByPositionAndId) {
    ComPtr<CGraphDS> store(new CGraphDS());
    for (int32_t id : {10, 11, 12, 11, 13}) ASSERT_EQ(store->AddItem(Item(id)), 1);
    // Ids given out of order fall back from the halving search.
    EXPECT_EQ(store->FindItem(11), 1);
    EXPECT_EQ(store->RemoveItemByKey(11), 1);
    EXPECT_EQ(ItemIds(store.get()), (std::vector<int32_t>{10, 12, 11, 13}));
    EXPECT_EQ(store->FindItem(11), 2);
    EXPECT_EQ(store->FindItem(99), -1);
    EXPECT_EQ(store->RemoveItemByKey(99), 4);
    EXPECT_EQ(store->RemoveItem(4), 4);
    EXPECT_EQ(store->RemoveItem(-1), 4);
    EXPECT_EQ(store->GetItemCount(), 4);
    SGraphItem out;
    EXPECT_EQ(store->GetItem(4, &out), 0);
    EXPECT_EQ(store->GetItem(-1, &out), 0);
    EXPECT_EQ(store->SetItem(4, Item(1)), 0);
    ASSERT_EQ(store->GetItem(3, &out), 1);
    EXPECT_EQ(out.id, 13);

    // Feature ids are positions: after removing record 0 the former record
    // 1 is record 0.
    store->RemoveItem(0);
    ComPtr<IShapeAttr> attributes;
    ASSERT_TRUE(store->GetAttributes(0, attributes.put()));
    VARIANT id;
    VariantInit(&id);
    attributes->GetFeatureID(&id);
    EXPECT_EQ(id.vt, VT_I4);
    EXPECT_EQ(id.lVal, 0);
    store->Clear();
    EXPECT_EQ(store->GetItemCount(), 0);
}

TEST(ItemSource, FieldWidths) {
    struct WidthCase {
        const char* reason;
        int label, tag;
        int wantLabel, wantTag;
    };
    const WidthCase cases[] = {
        {"nothing stored reads 254", -5, -5, 254, 254},
        {"too wide keeps the label, sets the tag", 300, 10, 254, 10},
        {"set both", 30, 40, 30, 40},
        {"0 means 254 again", 0, 255, 254, 40},
    };
    ComPtr<CGraphDS> store(new CGraphDS());
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.reason);
        store->SetFieldWidths(c.label, c.tag);
        EXPECT_EQ(store->GetFieldWidth(0), c.wantLabel);
        EXPECT_EQ(store->GetFieldWidth(1), c.wantTag);
    }
    EXPECT_EQ(testsupport::FieldName(store.get(), 0), "LABEL");
    EXPECT_EQ(testsupport::FieldName(store.get(), 1), "TAG");
    EXPECT_EQ(store->GetFieldWidth(2), 0);
}

TEST(ItemSource, TagAndLabelReads) {
    ComPtr<CGraphDS> store(new CGraphDS());
    SGraphItem numbered = Item(0, {}, u"42 Main St");
    numbered.tag = Variant(int32_t{12});
    store->AddItem(numbered);
    store->AddItem(Item(1));
    struct ReadCase {
        int record;
        int field;
        std::u16string text;
        int32_t integer;
        int integerResult;
    };
    const ReadCase cases[] = {
        {0, 1, u"12", 12, 1},
        {0, 0, u"42 Main St", 42, 1},
        {1, 1, u"", 0, 1},  // an empty tag: empty text, and 0 as Empty converts
    };
    for (const ReadCase& c : cases) {
        ComPtr<IShapeAttr> a;
        ASSERT_TRUE(store->GetAttributes(c.record, a.put()));
        CIStr text;
        EXPECT_TRUE(a->GetString(c.field, &text));
        EXPECT_EQ(text.Text(), c.text);
        int32_t value = 0;
        EXPECT_EQ(a->GetInteger(c.field, &value), c.integerResult);
        EXPECT_EQ(value, c.integer);
    }
}

TEST(ItemSource, ExtentStopsAtAnItemWithoutShape) {
    ComPtr<CGraphDS> store(new CGraphDS());
    store->AddItem(Item(0, Box(0, 10, 10, 0)));
    store->AddItem(Item(1));
    store->AddItem(Item(2, Box(50, 60, 60, 50)));
    DRect extent;
    store->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(0, 10, 10, 0));
    SGraphItem shaped = Item(1, Box(-5, 1, -4, 0));
    store->SetItem(1, shaped);
    store->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(-5, 60, 60, 0));
    // A shape the host moves afterwards moves the extent too.
    store->ItemAt(2)->shape->MakeRectangle(50, 100, 60, 90);
    store->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(-5, 100, 60, 0));
}

TEST(ItemSource, SearchesEqualAScanThroughEveryKindOfChange) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0, 1000);
    auto randomBox = [&] {
        const double x = at(rng), y = at(rng);
        return Box(x, y + 5, x + 5, y);
    };
    ComPtr<CGraphDS> store(new CGraphDS());
    int32_t nextId = 0;
    auto check = [&](int round) {
        // The extent kept up through the changes equals a fresh union.
        DRect expectedExtent;
        for (int r = 0; r < store->GetItemCount(); ++r) {
            DRect bounds;
            if (store->GetBounds(r, &bounds)) expectedExtent.Union(bounds);
        }
        DRect extent;
        ASSERT_TRUE(store->GetExtent(&extent));
        ASSERT_EQ(extent, expectedExtent) << "round " << round;
        for (int q = 0; q < 4; ++q) {
            const double x = at(rng), y = at(rng);
            const DRect query(x, y + 80, x + 80, y);
            std::set<int32_t> expected;
            for (int r = 0; r < store->GetItemCount(); ++r) {
                DRect bounds;
                if (store->GetBounds(r, &bounds) && RectsIntersect(bounds, query)) expected.insert(r);
            }
            ComPtr<IRecset> found;
            ASSERT_TRUE(store->SearchRect(query, found.put()));
            const std::vector<int32_t> ids = testsupport::WalkIds(found.get());
            ASSERT_EQ(std::set<int32_t>(ids.begin(), ids.end()), expected) << "round " << round;
        }
    };
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 2000; ++i) store->AddItem(Item(nextId++, randomBox()));
        // Removals: enough in some rounds to drop the removed slots.
        DRect warm;
        store->GetExtent(&warm);  // known, so the changes below keep it up
        const int removals = round % 3 == 2 ? 3000 : 150;
        for (int i = 0; i < removals && store->GetItemCount() > 0; ++i)
            store->RemoveItem(static_cast<int>(rng() % store->GetItemCount()));
        for (int i = 0; i < 100; ++i) {
            const int index = static_cast<int>(rng() % store->GetItemCount());
            SGraphItem item;
            store->GetItem(index, &item);
            item.shape = randomBox();
            store->SetItem(index, item);
        }
        // The host moves shapes it shares with the store.
        for (int i = 0; i < 100; ++i) {
            const double x = at(rng), y = at(rng);
            store->ItemAt(static_cast<int>(rng() % store->GetItemCount()))->shape->MakeRectangle(x, y + 1, x + 1, y);
        }
        check(round);
        // Ids still rise with the positions: each is found where it is.
        for (int i = 0; i < 50; ++i) {
            const int index = static_cast<int>(rng() % store->GetItemCount());
            ASSERT_EQ(store->FindItem(store->ItemAt(index)->id), index);
        }
    }
}

}  // namespace
}  // namespace korvel

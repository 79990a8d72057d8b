// The labeler front end: refusals, duplicates, batches, marker obstacles,
// the polygon fallback styles and what the label array records.
#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"
#include "geometry/common/Exceptions.h"
#include "labels/CLabeler.h"
#include "labels/SLABEL.h"
#include "labels/placer/LabelRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

// Large enough for every coordinate used below, so no label is lost to the edge of the screen.
constexpr RECT kScreen{0, 0, 2000, 2000};

struct ShapeDeleter {
    // Shapes are reference counted, so the smart pointer gives back its reference instead of
    // deleting the object.
    void operator()(CShape32scr* s) const { s->Release(); }
};
using ShapePtr = std::unique_ptr<CShape32scr, ShapeDeleter>;

ShapePtr MakeShape(int kind, const std::vector<std::vector<POINT>>& parts) {
    ShapePtr shape(new CShape32scr());
    // This is the reference that ShapeDeleter releases; the two must stay paired.
    shape->AddRef();
    shape->SetKind(kind);
    // The bounds start inside out, so the first point sets all four edges and later points only
    // widen them. With no points at all they would stay inverted.
    RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& part : parts) {
        shape->SetPart(shape->BeginPart(), part.data(), static_cast<int>(part.size()));
        for (const POINT& p : part) {
            bounds.left = std::min(bounds.left, p.x);
            bounds.top = std::min(bounds.top, p.y);
            bounds.right = std::max(bounds.right, p.x);
            bounds.bottom = std::max(bounds.bottom, p.y);
        }
    }
    shape->SetBounds(bounds);
    return shape;
}

ShapePtr Point(int x, int y) { return MakeShape(ShapeKind::Point, {{{x, y}}}); }
// The first corner is repeated at the end to close the ring, which makes five points for four
// corners.
ShapePtr Square(int l, int t, int size) {
    return MakeShape(ShapeKind::Polygon, {{{l, t}, {l + size, t}, {l + size, t + size}, {l, t + size}, {l, t}}});
}

struct ArrayDeleter {
    void operator()(ILabelArray* a) const { a->Release(); }
};
using ArrayPtr = std::unique_ptr<ILabelArray, ArrayDeleter>;

// EXPECT is used because ASSERT cannot return from a function with a result. If EndLayer fails
// without setting the array, the caller gets an empty pointer. Otherwise the caller owns the
// array's reference.
ArrayPtr End(CLabeler& labeler) {
    ILabelArray* array = nullptr;
    EXPECT_TRUE(labeler.EndLayer(&array));
    return ArrayPtr(array);
}

// The box of unturned text. It ignores the record's angle, so it suits the point labels here but
// not turned line labels.
RECT TextBox(const SLABEL& l) { return {l.x, l.y, l.x + l.width, l.y + l.height}; }

const SIZE kBox{20, 10};

TEST(CLabelerTest, RefusalsAndDuplicates) {
    CLabeler labeler;
    ShapePtr p = Point(100, 100);
    EXPECT_FALSE(labeler.BeginLayer(ShapeKind::Point, 1, 256)) << "before Init";
    ASSERT_TRUE(labeler.Init(kScreen, 512));
    EXPECT_FALSE(labeler.Init(kScreen, 512)) << "a second Init";
    EXPECT_FALSE(labeler.AddLabel(p.get(), u"A", &kBox, nullptr, 0, 0, nullptr)) << "no layer open";
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
    EXPECT_FALSE(labeler.BeginLayer(ShapeKind::Point, 1, 256)) << "a layer is open";
    // A width of zero is enough for a refusal, even though the height is valid.
    const SIZE empty{0, 10};
    ShapePtr square = Square(0, 0, 50);
    EXPECT_FALSE(labeler.AddLabel(p.get(), u"A", &empty, nullptr, 0, 0, nullptr));
    EXPECT_FALSE(labeler.AddLabel(p.get(), u"", &kBox, nullptr, 0, 0, nullptr));
    EXPECT_FALSE(labeler.AddLabel(square.get(), u"A", &kBox, nullptr, 0, 0, nullptr)) << "kind differs";

    ShapePtr q = Point(500, 500), r = Point(900, 900);
    EXPECT_TRUE(labeler.AddLabel(p.get(), u"Paris", &kBox, nullptr, 0, 0, nullptr));
    // This point is far from the first one, so it is the text and not a lack of room that causes
    // the refusal.
    EXPECT_FALSE(labeler.AddLabel(q.get(), u"Paris", &kBox, nullptr, 0, 0, nullptr)) << "duplicate";
    EXPECT_TRUE(labeler.AddLabel(r.get(), u"paris", &kBox, nullptr, 0, 0, nullptr)) << "case-sensitive";
    ArrayPtr labels = End(labeler);
    // Only the two accepted requests have records; the refused ones leave no gap, and the order of
    // the requests is kept.
    ASSERT_EQ(labels->GetCount(), 2);
    EXPECT_EQ(labels->GetAt(0)->text, u"Paris");
    EXPECT_EQ(labels->GetAt(1)->text, u"paris");
    EXPECT_THROW(labels->GetAt(2), CException);

    // Changed between two layers of the same labeler. "Paris" was already taken in the first layer
    // and is now accepted twice in the second.
    labeler.SetAllowDuplicates(1);
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
    ShapePtr s = Point(1200, 1200), t = Point(1500, 1500);
    EXPECT_TRUE(labeler.AddLabel(s.get(), u"Paris", &kBox, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(labeler.AddLabel(t.get(), u"Paris", &kBox, nullptr, 0, 0, nullptr));
    EXPECT_EQ(End(labeler)->GetCount(), 2);
}

// Label A (two line parts) would give way to B in a shared batch; after
// 255 fillers B is the 257th request, which first solves A's batch, so A
// keeps its first place and B, which only fits there, is refused.
TEST(CLabelerTest, The257thRequestSolvesTheFirstBatch) {
    // With a 40 x 10 box centred on the line, A can lie at y 95 to 105 on its first part or 295 to
    // 305 on its second.
    const ShapePtr a = MakeShape(ShapeKind::Line, {{{100, 100}, {200, 100}}, {{100, 300}, {200, 300}}});
    // B's single place, y 97 to 107, overlaps A's first one and is clear of A's second.
    const ShapePtr b = MakeShape(ShapeKind::Line, {{{100, 102}, {200, 102}}});
    std::vector<ShapePtr> fillers;
    // The fillers lie far to the right of A and B and only use up places in the batch. They are 7
    // apart and their boxes 10 high, so neighbours get in each other's way; whether they are
    // placed does not matter.
    for (int i = 0; i < 255; ++i) fillers.push_back(MakeShape(ShapeKind::Line, {{{1000, 20 + 7 * i}, {1100, 20 + 7 * i}}}));
    const SIZE box{40, 10};
    for (const bool bSecond : {true, false}) {
        SCOPED_TRACE(bSecond ? "B in A's batch" : "B as the 257th request");
        CLabeler labeler;
        ASSERT_TRUE(labeler.Init(kScreen, 512));
        labeler.SetHorizontal(1);
        ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Line, 1, 256));
        ASSERT_TRUE(labeler.AddLabel(a.get(), u"A", &box, nullptr, 0, 0, nullptr));
        // With B second there are also 257 requests. The last filler then triggers the solving,
        // but the batch being solved already holds both A and B.
        if (bSecond) {
            ASSERT_TRUE(labeler.AddLabel(b.get(), u"B", &box, nullptr, 0, 0, nullptr));
        }
        // Each filler needs its own text, as duplicates are refused. The characters start at 0x100
        // because a character of value zero would end the string early.
        for (size_t i = 0; i < fillers.size(); ++i)
            labeler.AddLabel(fillers[i].get(), (u"f" + std::u16string(1, char16_t(0x100 + i))).c_str(), &box, nullptr,
                             0, 0, nullptr);
        if (!bSecond) labeler.AddLabel(b.get(), u"B", &box, nullptr, 0, 0, nullptr);
        ArrayPtr labels = End(labeler);
        const SLABEL* la = labels->GetAt(0);
        ASSERT_TRUE(la->visible);
        if (bSecond) {
            EXPECT_EQ(la->y, 295) << "A moved to its second part";
            EXPECT_TRUE(labels->GetAt(1)->visible);
        } else {
            // A was alone with the fillers when its batch was solved, so nothing competed for its
            // first place: 100 - 10 / 2 = 95.
            EXPECT_EQ(la->y, 95) << "A kept its first part";
            // A and the 255 fillers. An accepted filler keeps its record even if the solving finds
            // no place for it, so the count shows that just B is absent.
            EXPECT_EQ(labels->GetCount(), 256) << "B refused";
        }
    }
}

// A batch size of 0 and one above 256 still place every label.
TEST(CLabelerTest, BatchSizesOutsideTheRangeAreHeld) {
    for (const int batch : {0, -5, 1, 257, 100000}) {
        SCOPED_TRACE(batch);
        CLabeler labeler;
        ASSERT_TRUE(labeler.Init(kScreen, 512));
        ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, batch));
        std::vector<ShapePtr> points;
        // 300 labels do not fit in one batch of at most 256, so each batch size goes through more
        // than one round.
        for (int i = 0; i < 300; ++i) {
            // A grid of 20 columns 90 apart and 15 rows 60 apart; the last point is (1760, 890).
            // With 20 x 10 boxes no label comes near its neighbour, so an unplaced one can only
            // come from the batching.
            points.push_back(Point(50 + (i % 20) * 90, 50 + (i / 20) * 60));
            ASSERT_TRUE(labeler.AddLabel(points.back().get(), (u"p" + std::u16string(1, char16_t(0x100 + i))).c_str(),
                                         &kBox, nullptr, 0, 0, nullptr));
        }
        ArrayPtr labels = End(labeler);
        ASSERT_EQ(labels->GetCount(), 300);
        for (int i = 0; i < 300; ++i) EXPECT_TRUE(labels->GetAt(i)->visible) << i;
    }
}

TEST(CLabelerTest, MarkersKeepLabelsOff) {
    {
        CLabeler labeler;
        ASSERT_TRUE(labeler.Init(kScreen, 512));
        ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
        // A's upper right position (101, 89) lies under the marker of B,
        // whose request comes after A's in the same batch.
        const ShapePtr a = Point(100, 100), b = Point(115, 90);
        ASSERT_TRUE(labeler.AddLabel(a.get(), u"A", &kBox, nullptr, 2, 2, nullptr));
        ASSERT_TRUE(labeler.AddLabel(b.get(), u"B", &kBox, nullptr, 10, 10, nullptr));
        ArrayPtr labels = End(labeler);
        ASSERT_EQ(labels->GetCount(), 2);
        ASSERT_TRUE(labels->GetAt(0)->visible);
        // Half the marker less one pixel on each side. B's 10 x 10 marker gives 4 around (115,
        // 90), so 111 to 119 and 86 to 94; A's 2 x 2 marker shrinks to the bare point (100, 100).
        const RECT markers[] = {{111, 86, 119, 94}, {100, 100, 100, 100}};
        for (int i = 0; i < 2; ++i) {
            const SLABEL& l = *labels->GetAt(i);
            // Being left out is allowed here; what must hold is that a label which is shown keeps
            // clear.
            if (!l.visible) continue;
            for (const RECT& m : markers) EXPECT_FALSE(RectsMeet(TextBox(l), m)) << i;
        }
        if (labels->GetAt(1)->visible) {
            EXPECT_FALSE(RectsMeet(TextBox(*labels->GetAt(0)), TextBox(*labels->GetAt(1))));
        }
    }
    {
        CLabeler labeler;
        ASSERT_TRUE(labeler.Init(kScreen, 512));
        ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
        // Offsets of half the marker; the obstacle is the marker box shrunk
        // by one pixel, so labels of a second symbol at the same point only
        // touch it and still fit.
        const ShapePtr c = Point(400, 400), d = Point(400, 400);
        ASSERT_TRUE(labeler.AddLabel(c.get(), u"C", &kBox, nullptr, 10, 10, nullptr));
        ASSERT_TRUE(labeler.AddLabel(d.get(), u"D", &kBox, nullptr, 10, 10, nullptr));
        ArrayPtr labels = End(labeler);
        ASSERT_EQ(labels->GetCount(), 2);
        // The upper right position: 400 + 5 = 405 across, and 400 - 5 - 10 = 385 down to the top
        // of the box.
        EXPECT_EQ(labels->GetAt(0)->x, 405);
        EXPECT_EQ(labels->GetAt(0)->y, 385);
        // C already holds the upper right position, so D has to be shown at another one.
        EXPECT_TRUE(labels->GetAt(1)->visible);
    }
}

TEST(CLabelerTest, PolygonFallbackStyles) {
    // 30 x 30 square, text 40 x 10: the square has no room; its label
    // point is (115, 115).
    const ShapePtr narrow = Square(100, 100, 30);
    // Both placed cases centre the 40 x 10 text on the label point: 115 - 20 = 95 and 115 - 5 =
    // 110.
    const struct {
        int style;
        int count;
        POINT at;
    } cases[] = {
        {1, 0, {}},
        {2, 1, {95, 110}},  // the box around the label point: 80 x 20, the text centred in it
        {4, 1, {95, 110}},  // forced at the label point
        {16, 0, {}},
    };
    const SIZE box{40, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        CLabeler labeler;
        ASSERT_TRUE(labeler.Init(kScreen, 512));
        labeler.SetLabelStyle(c.style);
        ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Polygon, 1, 256));
        // The request is accepted under all four styles, even where no record comes of it, so its
        // result does not tell whether the label was placed.
        EXPECT_TRUE(labeler.AddLabel(narrow.get(), u"N", &box, nullptr, 0, 0, nullptr));
        ArrayPtr labels = End(labeler);
        ASSERT_EQ(labels->GetCount(), c.count);
        // The array is empty in this case and GetAt(0) would throw.
        if (c.count == 0) continue;
        EXPECT_TRUE(labels->GetAt(0)->visible);
        EXPECT_EQ(labels->GetAt(0)->x, c.at.x);
        EXPECT_EQ(labels->GetAt(0)->y, c.at.y);
    }
}

TEST(CLabelerTest, LineAnglesAndTheHorizontalFlag) {
    CLabeler labeler;
    ASSERT_TRUE(labeler.Init(kScreen, 512));
    labeler.SetHorizontal(0);
    // The value 2 leaves the earlier 0 in force, which the record's horizontal field confirms
    // below.
    labeler.SetHorizontal(2);  // ignored
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Line, 1, 256));
    const ShapePtr down = MakeShape(ShapeKind::Line, {{{100, 50}, {100, 150}}});
    const SIZE box{40, 10};
    ASSERT_TRUE(labeler.AddLabel(down.get(), u"D", &box, nullptr, 0, 0, nullptr));
    ArrayPtr labels = End(labeler);
    ASSERT_EQ(labels->GetCount(), 1);
    EXPECT_EQ(labels->GetAt(0)->horizontal, 0);
    EXPECT_EQ(labels->GetAt(0)->angle, -900);
    // Turned clockwise about its anchor, the text lies left of x 110 and runs down from y 80. It
    // covers x 100 to 110 and y 80 to 120, so its middle is level with the line's middle at y 100.
    EXPECT_EQ(labels->GetAt(0)->x, 110);
    EXPECT_EQ(labels->GetAt(0)->y, 80);
}

// Labels of an earlier layer and obstacles stay for the whole render.
TEST(CLabelerTest, LaterLayersAvoidEarlierLabels) {
    CLabeler labeler;
    ASSERT_TRUE(labeler.Init(kScreen, 512));
    const ShapePtr p = Point(100, 100);
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
    ASSERT_TRUE(labeler.AddLabel(p.get(), u"first", &kBox, nullptr, 10, 10, nullptr));
    ArrayPtr first = End(labeler);
    ASSERT_TRUE(labeler.BeginLayer(ShapeKind::Point, 1, 256));
    // Same point, same marker and same box as in the first layer, so the second label would want
    // the very place that the first one holds.
    ASSERT_TRUE(labeler.AddLabel(p.get(), u"second", &kBox, nullptr, 10, 10, nullptr));
    ArrayPtr second = End(labeler);
    ASSERT_EQ(second->GetCount(), 1);
    ASSERT_TRUE(first->GetAt(0)->visible);
    ASSERT_TRUE(second->GetAt(0)->visible);
    EXPECT_FALSE(RectsMeet(TextBox(*first->GetAt(0)), TextBox(*second->GetAt(0))));
}

}  // namespace
}  // namespace korvel

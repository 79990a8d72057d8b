// The Map's properties and settings by code: defaults, which puts are taken
// and which are silently ignored, by name as a script host sets them, and
// values out of the integer range that must clamp rather than wrap.
#include "MapTestSupport.h"

#include <cmath>
#include <limits>

namespace korvel::test {
namespace {

// Values are read as numbers so that one table covers integers, doubles and flags. A true
// VARIANT_BOOL reads as -1, which is why DrawBackColor is expected to be -1.
TEST(MapProperties, DefaultsOfANewMapByName) {
    ComPtr<ICMap> map = NewMap();
    ASSERT_TRUE(map);
    ByName byName(map.get());
    const struct {
        const char16_t* name;
        double expected;
    } cases[] = {
        {u"BackColor", 0xFFFFFF}, {u"Width", 500},          {u"Height", 400},       {u"ImageFormat", 1},
        {u"JPEGCompression", 80}, {u"Interlaced", 0},       {u"DrawingUnits", 0},   {u"MapUnit", 9102},
        {u"MapScale", 0},         {u"SmoothingMode", 1},    {u"FontQuality", 2},    {u"DrawBackColor", -1},
        {u"RefreshCount", 10000}, {u"ImageOpacity", 1.0},   {u"Rotation", 0},       {u"MapHdc", 0},
        {u"IsAnythingPainted", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(byName.GetNumber(c.name), c.expected) << ToUtf8(c.name);

    // Starts at a value no check below expects, so a GetProp that wrote nothing would be noticed.
    double value = -1;
    EXPECT_EQ(map->GetProp(1, &value), S_OK);
    EXPECT_EQ(value, 0) << "no view, no units per pixel";
    EXPECT_EQ(map->GetProp(2, &value), S_OK);
    EXPECT_EQ(value, 72) << "output resolution";
    EXPECT_EQ(map->GetProp(3, &value), S_OK);
    EXPECT_EQ(value, 72) << "no display to ask: 72 dpi";

    ComPtr<ICMap> back;
    // An unset object property is not an error: the get succeeds and leaves a null pointer.
    EXPECT_EQ(map->get_BackMap(back.put()), S_OK);
    EXPECT_FALSE(back);
    ComPtr<ICoordSystem> system;
    EXPECT_EQ(map->get_CoordinateSystem(system.put()), S_OK);
    EXPECT_FALSE(system);
    ComPtr<ICallouts> callouts1, callouts2;
    EXPECT_EQ(map->get_Callouts(callouts1.put()), S_OK);
    EXPECT_EQ(map->get_Callouts(callouts2.put()), S_OK);
    // The Map's own Callouts, not a copy (when the library offers the class).
    IUnknown* probe = nullptr;
    // Asks the factory whether the class can be made at all. If it cannot, a null Callouts is
    // accepted, and the comparison of the two pointers below still holds.
    if (CreateUtil(&CLSID_Callouts, &probe) && probe) {
        probe->Release();
        EXPECT_TRUE(callouts1);
    }
    EXPECT_EQ(callouts1.get(), callouts2.get());
    EXPECT_EQ(Extent(map.get()), DRect()) << "no layers, no view";
}

// An ignored put reports success just like one that is taken, so reading the property back is what
// tells them apart. In the ignored rows the expected number is the default of a new map: Width 0
// leaves 500, RefreshCount 99 leaves 10000.
TEST(MapProperties, PutsTakenAndIgnoredByName) {
    // NaN needs rows of its own because its comparisons are false: a check written as "below 0 or
    // above 1" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char16_t* name;
        VARIANT value;
        double expected;  // read back by name
        const char* why;
    } cases[] = {
        {u"Width", I4(640), 640, "a new positive width"},
        {u"Width", I4(0), 500, "zero ignored"},
        {u"Width", I4(-5), 500, "negative ignored"},
        {u"Height", I4(1), 1, "one pixel is a size"},
        {u"Height", I4(0), 400, "zero ignored"},
        {u"JPEGCompression", I4(0), 0, "lowest quality"},
        {u"JPEGCompression", I4(100), 100, "highest quality"},
        {u"JPEGCompression", I4(-1), 80, "below the range"},
        {u"JPEGCompression", I4(101), 80, "above the range"},
        {u"ImageFormat", I4(3), 3, "GIF"},
        {u"ImageFormat", I4(0), 0, "BMP"},
        {u"ImageFormat", I4(4), 1, "no such format"},
        {u"ImageFormat", I4(-1), 1, "no such format"},
        {u"RefreshCount", I4(100), 100, "the smallest taken"},
        {u"RefreshCount", I4(99), 10000, "below 100 ignored"},
        {u"RefreshCount", I4(0), 10000, "zero ignored"},
        {u"ImageOpacity", R8(0), 0, "fully transparent"},
        {u"ImageOpacity", R8(0.25), 0.25, "in the range"},
        {u"ImageOpacity", R8(1.5), 1, "above 1 ignored"},
        {u"ImageOpacity", R8(-0.1), 1, "below 0 ignored"},
        {u"ImageOpacity", R8(nan), 1, "not a number ignored"},
        {u"BackColor", I4(0x123456), 0x123456, "any colour"},
        {u"BackColor", I4(-1), -1, "any value is stored"},
        {u"Interlaced", Bool(true), -1, "stored as a flag"},
        {u"Interlaced", I4(7), -1, "any true value is true"},
        {u"DrawBackColor", Bool(false), 0, "stored as a flag"},
        {u"SmoothingMode", I4(0), 0, "any value"},
        {u"FontQuality", I4(5), 5, "any value"},
        {u"DrawingUnits", I4(1), 1, "pixels"},
        {u"MapUnit", I4(9001), 9001, "no coordinate system: taken as given"},
        {u"Rotation", R8(30), 30, "degrees"},
        {u"Rotation", R8(-370.5), -370.5, "any finite angle"},
        {u"Rotation", R8(nan), 0, "a turn by NaN would poison every coordinate"},
        {u"MapScale", R8(5000), 0, "no view: nothing to scale"},
    };
    for (const auto& c : cases) {
        // A new map for each row keeps the rows independent; otherwise an ignored put would show
        // the value of an earlier row instead of the default.
        ComPtr<ICMap> map = NewMap();
        ByName byName(map.get());
        EXPECT_EQ(byName.Put(c.name, c.value), S_OK) << ToUtf8(c.name) << ": " << c.why;
        // Exact comparison works because the fractions that are kept, 0.25 and -370.5, have exact
        // binary forms. The NaN rows expect the default, as NaN would not even equal itself.
        EXPECT_EQ(byName.GetNumber(c.name), c.expected) << ToUtf8(c.name) << ": " << c.why;
    }
}

TEST(MapProperties, GetsRefuseANullOutParameter) {
    ComPtr<ICMap> map = NewMap();
    EXPECT_EQ(map->get_BackColor(nullptr), E_POINTER);
    EXPECT_EQ(map->get_Width(nullptr), E_POINTER);
    EXPECT_EQ(map->get_Height(nullptr), E_POINTER);
    EXPECT_EQ(map->get_ImageFormat(nullptr), E_POINTER);
    EXPECT_EQ(map->get_JPEGCompression(nullptr), E_POINTER);
    EXPECT_EQ(map->get_Interlaced(nullptr), E_POINTER);
    EXPECT_EQ(map->get_Extent(nullptr), E_POINTER);
    EXPECT_EQ(map->get_FullExtent(nullptr), E_POINTER);
    EXPECT_EQ(map->get_Image(nullptr), E_POINTER);
    // These two refuse a null result even though the map has no view to convert with.
    EXPECT_EQ(map->ToMapPoint(1, 2, nullptr), E_POINTER);
    EXPECT_EQ(map->ToMapDistance(1, nullptr), E_POINTER);
}

// Codes 2 and 3 take any double as an integer: values beyond the int32
// range clamp to it and NaN changes nothing, where a plain conversion would
// be undefined.
TEST(MapSettingsByCode, ValuesAreTruncatedAndClampedToTheIntegerRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both int32 limits fit a double exactly, so clamped results can be compared without a
    // tolerance.
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t code;
        double value;
        double expected;  // GetProp(code) afterwards
        const char* why;
    } cases[] = {
        {2, 96.9, 96, "output resolution truncated"},
        {2, -96.9, -96, "any value, truncated towards zero"},
        {2, 0, 0, "zero: no resolution written"},
        {2, 1e12, kMax, "clamped above"},
        {2, -1e12, kMin, "clamped below"},
        {2, inf, kMax, "infinity clamps"},
        {2, nan, 72, "NaN changes nothing"},
        {3, 300.7, 300, "scale dpi truncated"},
        {3, 0.9, 72, "truncated to 0: not kept"},
        {3, -5, 72, "negative: not kept"},
        {3, 1e12, kMax, "clamped above"},
        {3, -1e12, 72, "clamped below, then not kept"},
        {3, nan, 72, "NaN changes nothing"},
    };
    // Conversion comes first and the test for a kept value second. For code 3, 0.9 becomes 0 and
    // -1e12 becomes -2147483648; neither is positive, so 72 stays. Code 2 keeps whatever integer
    // results, and -96.9 gives -96, where rounding down would give -97.
    for (const auto& c : cases) {
        ComPtr<ICMap> map = NewMap();
        EXPECT_EQ(map->SetProp(c.code, c.value), S_OK) << c.why;
        // No row expects -12345, so a read that left the variable alone could not pass.
        double read = -12345;
        EXPECT_EQ(map->GetProp(c.code, &read), S_OK) << c.why;
        EXPECT_EQ(read, c.expected) << "code " << c.code << ": " << c.why;
    }
}

TEST(MapSettingsByCode, UnknownCodesLeaveTheResultAlone) {
    ComPtr<ICMap> map = NewMap();
    // The codes lie on both sides of the known 1 to 3. SetProp and GetProp still succeed, so a
    // caller cannot learn from the result that a code is unknown.
    for (int32_t code : {0, 4, 7, -1}) {
        EXPECT_EQ(map->SetProp(code, 5), S_OK);
        // Differs from the 5 just put and from 0, so either a stored value or a cleared result
        // would show.
        double value = 12.5;
        EXPECT_EQ(map->GetProp(code, &value), S_OK);
        EXPECT_EQ(value, 12.5) << code;
    }
}

// Code 3 is the resolution map scales are computed with.
TEST(MapSettingsByCode, DpiChangesTheMapScale) {
    ComPtr<ICMap> map = NewMap();
    map->put_MapUnit(static_cast<eMeasureUnit>(9001));
    // 1000 by 800 units has the 5:4 shape of the 500 by 400 picture, so the extent needs no
    // widening and is 2 units per pixel both ways.
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(0, 800, 1000, 0).get()), S_OK);
    // 1000 m over 500 pixels at 72 dpi: 2 m per 1/72 inch.
    EXPECT_NEAR(Scale(map.get()), 2.0 * 72 / 0.0254, 1e-3);
    // Nothing but the dpi changes, and the extent is not put again: the scale doubles from about
    // 5669.3 to 11338.6 simply by being read after the new setting.
    map->SetProp(3, 144);
    EXPECT_NEAR(Scale(map.get()), 2.0 * 144 / 0.0254, 1e-3);
}

// Code 1 is not symmetric: SetProp stores a limit on zooming in, while GetProp returns the units
// per pixel of the current view. That is why 1e-3 is put and 1.005e-3 is read below.
TEST(MapSettingsByCode, ZoomInLimitAndItsPermanentSwitchOff) {
    ComPtr<ICMap> map = NewMap();
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(0, 10, 10, 0).get()), S_OK);
    // The tiny extent is 5e-9 wide and 4e-9 high, again 5:4, so unlimited it comes to 1e-11 units
    // per pixel in both directions.
    ComPtr<IRectangle> tiny = NewRectangle(5, 5 + 4e-9, 5 + 5e-9, 5);
    double perPixel = 0, distance = 0;

    // A coarser limit: the tiny extent is widened to just over 1e-3 units
    // per pixel (400 pixels high: 0.4 + 2e-3 units over 400 pixels).
    map->SetProp(1, 1e-3);
    // The extent is put after the limit, so the view that is measured was set with the limit in
    // force.
    map->putref_Extent(tiny.get());
    map->GetProp(1, &perPixel);
    map->ToMapDistance(1, &distance);
    EXPECT_NEAR(perPixel, 1.005e-3, 1e-12);
    EXPECT_EQ(perPixel, distance) << "GetProp(1) is ToMapDistance(1)";

    // Off: the tiny extent is shown as asked (5e-9 over 500 pixels).
    map->SetProp(1, 0);
    // Put again because the view still has the widened extent from the step before.
    map->putref_Extent(tiny.get());
    map->GetProp(1, &perPixel);
    // The tolerance is a ten-thousandth of the expected value, yet wide enough for the rounding of
    // coordinates near 5 that differ by only 5e-9.
    EXPECT_NEAR(perPixel, 1e-11, 1e-15);

    // Once off, a later limit is not taken.
    map->SetProp(1, 1e-3);
    // Zooms out first, so that the tiny extent is a real change of view and not the one already
    // shown. Had the limit been taken, the result would be near 1.005e-3 as in the first step.
    map->putref_Extent(NewRectangle(0, 10, 10, 0).get());
    map->putref_Extent(tiny.get());
    map->GetProp(1, &perPixel);
    EXPECT_NEAR(perPixel, 1e-11, 1e-15);
}

TEST(MapProperties, BackMapHoldsAReference) {
    ComPtr<ICMap> map = NewMap();
    ComPtr<ICMap> back = NewMap();
    EXPECT_EQ(map->putref_BackMap(back.get()), S_OK);
    ComPtr<ICMap> read;
    EXPECT_EQ(map->get_BackMap(read.put()), S_OK);
    EXPECT_EQ(read.get(), back.get());
    // Drops the reference that get_BackMap handed out; otherwise the count below would be one
    // higher.
    read.reset();
    // The Map's reference keeps it: two of ours plus its own.
    back->AddRef();
    // AddRef followed by Release leaves the count as it was and returns it: 2 is the test's own
    // pointer plus the Map's reference.
    EXPECT_EQ(back->Release(), 2u);
    // Putting null is the way to clear the back map, and it must give the Map's reference back:
    // the count read next is 1, the test's own pointer.
    EXPECT_EQ(map->putref_BackMap(nullptr), S_OK);
    back->AddRef();
    EXPECT_EQ(back->Release(), 1u);
}

}  // namespace
}  // namespace korvel::test

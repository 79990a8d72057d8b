// The Map's pictures without layers: Image and SaveImage decoded by outside
// decoders, SaveTempImage names, DrawMapHdc into a host's own pixels (and
// its reuse of the bitmap), a back map under the Map, and a Map drawn into
// another picture.
#include "MapTestSupport.h"

#include "../../drawing/image/Decoders.h"
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "map/IGeometryObject.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <set>

namespace korvel::test {
namespace {

using testsupport::TempFolder;

constexpr int32_t kOlive = 0x00336699;  // COLORREF: red 0x99, green 0x66, blue 0x33

Decoded DecodeAs(int format, const std::vector<uint8_t>& bytes, const char* extension) {
    switch (format) {
        case mcPNG: return DecodePng(bytes);
        case mcGIF: return DecodeWithGdal(bytes, extension);
        case mcBMP: return DecodeWithGdal(bytes, extension);
        default: return DecodeJpeg(bytes);
    }
}

// Every pixel of a few rows and columns in the colour (JPEG within its
// loss).
void ExpectFilled(const Decoded& image, uint32_t rgb, int tolerance, const std::string& what) {
    ASSERT_TRUE(image.Valid()) << what;
    EXPECT_EQ(image.width, 500) << what;
    EXPECT_EQ(image.height, 400) << what;
    for (int y : {0, 1, 199, 398, 399})
        for (int x = 0; x < image.width; x += 7)
            ASSERT_TRUE(Near(image.At(x, y), rgb, tolerance)) << what << " at " << x << "," << y << ": " << std::hex
                                                              << image.At(x, y);
    for (int x : {0, 250, 499})
        for (int y = 0; y < image.height; y += 5)
            ASSERT_TRUE(Near(image.At(x, y), rgb, tolerance)) << what << " at " << x << "," << y;
}

// PNG and GIF keep the colours of an image of at most 256 colours exactly,
// as an empty or flat map is.
constexpr int kPaletteTolerance = 0;
constexpr int kJpegTolerance = 3;

struct FormatCase {
    int format;
    const char* extension;
    int tolerance;
};
const FormatCase kFormats[] = {{mcBMP, ".bmp", 0},
                               {mcJPEG, ".jpg", kJpegTolerance},
                               {mcPNG, ".png", kPaletteTolerance},
                               {mcGIF, ".gif", kPaletteTolerance}};

TEST(MapImageOutput, ImageOfANewMapIsItsBackColourInEveryFormat) {
    for (const FormatCase& f : kFormats) {
        for (int32_t smoothing : {1, 0}) {
            for (int32_t colour : {0xFFFFFF, kOlive}) {
                ComPtr<ICMap> map = NewMap();
                map->put_ImageFormat(static_cast<::eImageFormat>(f.format));
                map->put_SmoothingMode(static_cast<eSmoothingMode>(smoothing));
                map->put_BackColor(colour);
                const std::vector<uint8_t> bytes = ImageBytes(map.get());
                const std::string what = std::string(f.extension) + " smoothing " + std::to_string(smoothing) +
                                         " colour " + std::to_string(colour);
                ASSERT_GT(bytes.size(), 4u) << what;
                // There is no BMP memory output: BMP gives JPEG bytes.
                const int actual = f.format == mcBMP ? mcJPEG : f.format;
                if (actual == mcJPEG) {
                    EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8) << what;
                }
                ExpectFilled(DecodeAs(actual, bytes, f.extension), ToRgb(colour),
                             actual == mcJPEG ? kJpegTolerance : f.tolerance, what);
            }
        }
    }
}

TEST(MapImageOutput, SaveImageWritesEveryFormat) {
    TempFolder folder;
    for (const FormatCase& f : kFormats) {
        ComPtr<ICMap> map = NewMap();
        map->put_ImageFormat(static_cast<::eImageFormat>(f.format));
        map->put_BackColor(kOlive);
        const std::u16string path = folder.Wide(std::string("map") + f.extension);
        VARIANT_BOOL saved = VARIANT_FALSE;
        ASSERT_EQ(map->SaveImage(BStrOf(path).get(), &saved), S_OK);
        EXPECT_EQ(saved, VARIANT_TRUE) << f.extension;
        const std::string file = (folder.Path() / (std::string("map") + f.extension)).string();
        const std::vector<uint8_t> bytes = ReadFile(file);
        ASSERT_GT(bytes.size(), 2u) << f.extension;
        if (f.format == mcBMP) {
            EXPECT_TRUE(bytes[0] == 'B' && bytes[1] == 'M');
        }
        ExpectFilled(DecodeWithGdal(file), ToRgb(kOlive), f.tolerance, f.extension);
    }
    ComPtr<ICMap> map = NewMap();
    VARIANT_BOOL saved = VARIANT_TRUE;
    EXPECT_EQ(map->SaveImage(BStrOf(folder.Wide("missing/map.jpg")).get(), &saved), S_OK);
    EXPECT_EQ(saved, VARIANT_FALSE);
    EXPECT_EQ(map->SaveImage(nullptr, nullptr), E_POINTER);
}

TEST(MapImageOutput, EveryImageRendersAnewAndFreesTheBitmap) {
    ComPtr<ICMap> map = NewMap();
    map->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
    VARIANT_BOOL painted = VARIANT_TRUE;
    map->get_IsAnythingPainted(&painted);
    EXPECT_EQ(painted, VARIANT_FALSE);

    ExpectFilled(DecodePng(ImageBytes(map.get())), 0xFFFFFF, kPaletteTolerance, "first");
    intptr_t hdc = 1;
    map->get_MapHdc(&hdc);
    EXPECT_EQ(hdc, 0) << "Image frees the bitmap";
    map->get_IsAnythingPainted(&painted);
    EXPECT_EQ(painted, VARIANT_TRUE);

    map->put_BackColor(kOlive);
    ExpectFilled(DecodePng(ImageBytes(map.get())), ToRgb(kOlive), kPaletteTolerance, "second");

    // Without the fill the new bitmap stays as made: white.
    map->put_DrawBackColor(VARIANT_FALSE);
    ExpectFilled(DecodePng(ImageBytes(map.get())), 0xFFFFFF, kPaletteTolerance, "no fill");
}

TEST(MapImageOutput, SizeChangesTheImage) {
    ComPtr<ICMap> map = NewMap();
    map->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
    map->put_Width(37);
    map->put_Height(1);
    const Decoded image = DecodePng(ImageBytes(map.get()));
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 1);
}

// A bitmap the drawing layer cannot make (over 2 GiB) fails the render:
// every output reports it the way it reports failures, nothing crashes.
TEST(MapImageOutput, ABitmapTooLargeToMakeFailsEveryOutput) {
    TempFolder folder;
    ComPtr<ICMap> map = NewMap();
    map->put_Width(100000);
    map->put_Height(100000);
    VARIANT image;
    VariantInit(&image);
    EXPECT_EQ(map->get_Image(&image), E_OUTOFMEMORY);
    EXPECT_EQ(image.vt, VT_EMPTY);
    VARIANT_BOOL saved = VARIANT_TRUE;
    EXPECT_EQ(map->SaveImage(BStrOf(folder.Wide("big.jpg")).get(), &saved), S_OK);
    EXPECT_EQ(saved, VARIANT_FALSE);
    EXPECT_FALSE(folder.Has("big.jpg"));
    BSTR name = nullptr;
    EXPECT_EQ(map->SaveTempImage(BStrOf(folder.Wide()).get(), &name), S_OK);
    EXPECT_EQ(SysStringLen(name), 0u);
    SysFreeString(name);
    HostBitmap host(10, 10);
    EXPECT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(host.At(5, 5), 0u);
    intptr_t hdc = 1;
    map->get_MapHdc(&hdc);
    EXPECT_EQ(hdc, 0);
    // A size it can make works again.
    map->put_Width(20);
    map->put_Height(10);
    map->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
    EXPECT_EQ(DecodePng(ImageBytes(map.get())).width, 20);
}

// Sizes no output can make are refused before anything is drawn: the back
// map, which a render draws first, is never rendered, and every output
// fails as it fails for any other reason, with error info that names the
// size and the limit. Encoders' side limits refuse only what is encoded.
TEST(MapImageOutput, SizesBeyondTheLimitsAreRefusedBeforeDrawing) {
    TempFolder folder;
    struct Case {
        int32_t width, height;
        int format;
        bool drawable;  // DrawMapHdc, which encodes nothing, draws it
        bool savable;   // SaveImage writes it (Image encodes BMP as JPEG)
        const char* refusal;
    } cases[] = {
        {20, 70000, mcJPEG, true, false, "A JPEG picture of 20 x 70000 pixels exceeds the limit of 65500 pixels a side."},
        {70000, 20, mcGIF, true, false, "A GIF picture of 70000 x 20 pixels exceeds the limit of 65535 pixels a side."},
        {1000001, 20, mcPNG, true, false,
         "A PNG picture of 1000001 x 20 pixels exceeds the limit of 1000000 pixels a side."},
        {20, 70000, mcBMP, true, true, "A JPEG picture of 20 x 70000 pixels exceeds the limit of 65500 pixels a side."},
        {400, 1000000, mcBMP, false, false, "A picture of 400 x 1000000 pixels exceeds the limit of 268435456 pixels."},
        {16385, 16384, mcPNG, false, false,
         "A picture of 16385 x 16384 pixels exceeds the limit of 268435456 pixels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ComPtr<ICMap> map = NewMap();
        ComPtr<ICMap> back = NewMap();
        ASSERT_EQ(map->putref_BackMap(back.get()), S_OK);
        map->put_Width(c.width);
        map->put_Height(c.height);
        map->put_ImageFormat(static_cast<::eImageFormat>(c.format));
        const auto backDrawn = [&] {
            intptr_t hdc = 0;
            back->get_MapHdc(&hdc);
            return hdc != 0;
        };
        const std::u16string refusal = FromUtf8(c.refusal);

        VARIANT image;
        VariantInit(&image);
        EXPECT_EQ(map->get_Image(&image), E_OUTOFMEMORY);
        EXPECT_EQ(image.vt, VT_EMPTY);
        EXPECT_EQ(testsupport::ErrorText(), refusal);
        ASSERT_FALSE(backDrawn()) << "refused before drawing";
        if (!c.savable) {
            VARIANT_BOOL saved = VARIANT_TRUE;
            EXPECT_EQ(map->SaveImage(BStrOf(folder.Wide("big.pic")).get(), &saved), S_OK);
            EXPECT_EQ(saved, VARIANT_FALSE);
            EXPECT_EQ(testsupport::ErrorText(), refusal);
            BSTR name = nullptr;
            EXPECT_EQ(map->SaveTempImage(BStrOf(folder.Wide()).get(), &name), S_OK);
            EXPECT_EQ(SysStringLen(name), 0u);
            SysFreeString(name);
            EXPECT_EQ(testsupport::ErrorText(), refusal);
            EXPECT_FALSE(backDrawn());
            EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
        }
        if (!c.drawable) {
            HostBitmap host(10, 10);
            EXPECT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
            EXPECT_EQ(testsupport::ErrorText(), refusal);
            EXPECT_FALSE(backDrawn());
            intptr_t hdc = 1;
            map->get_MapHdc(&hdc);
            EXPECT_EQ(hdc, 0);
        }
    }
    // At the limits: a JPEG of 65500 rows and a BMP file of 70000.
    ComPtr<ICMap> map = NewMap();
    map->put_Width(4);
    map->put_Height(65500);
    EXPECT_FALSE(ImageBytes(map.get()).empty());
    map->put_Height(70000);
    map->put_ImageFormat(static_cast<::eImageFormat>(mcBMP));
    VARIANT_BOOL saved = VARIANT_FALSE;
    EXPECT_EQ(map->SaveImage(BStrOf(folder.Wide("tall.bmp")).get(), &saved), S_OK);
    EXPECT_EQ(saved, VARIANT_TRUE);
}

TEST(MapTempImage, NamesAreUniqueAndFollowTheFormat) {
    TempFolder folder;
    const struct {
        int format;
        const char* extension;
    } cases[] = {{mcBMP, ".bmp"}, {mcJPEG, ".jpg"}, {mcPNG, ".png"}, {mcGIF, ".gif"}};
    std::set<std::u16string> names;
    for (const auto& c : cases) {
        ComPtr<ICMap> map = NewMap();
        map->put_ImageFormat(static_cast<::eImageFormat>(c.format));
        // With and without a trailing separator: the same folder.
        for (const std::u16string& dir : {folder.Wide(), folder.Wide() + u"/"}) {
            BSTR name = nullptr;
            ASSERT_EQ(map->SaveTempImage(BStrOf(dir).get(), &name), S_OK);
            const std::u16string text(name, SysStringLen(name));
            SysFreeString(name);
            ASSERT_EQ(text.size(), 5u + 36u + 4u) << ToUtf8(text);
            EXPECT_EQ(text.substr(0, 5), u"temp_");
            EXPECT_EQ(text.find(u'-'), std::u16string::npos) << ToUtf8(text);
            EXPECT_EQ(ToUtf8(text.substr(41)), c.extension);
            // The hyphens of the 8-4-4-4-12 grouping became "A".
            for (size_t i : {13u, 18u, 23u, 28u}) EXPECT_EQ(text[i], u'A') << ToUtf8(text);
            EXPECT_TRUE(folder.Has(ToUtf8(text))) << ToUtf8(text);
            EXPECT_TRUE(names.insert(text).second) << "a name given twice";
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 8);
}

TEST(MapTempImage, FailuresAndBadFolders) {
    TempFolder folder;
    ComPtr<ICMap> map = NewMap();
    BSTR name = nullptr;
    EXPECT_EQ(map->SaveTempImage(nullptr, &name), E_INVALIDARG);
    BStr empty(u"");
    EXPECT_EQ(map->SaveTempImage(empty.get(), &name), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(map->SaveTempImage(BStrOf(folder.Wide("no-such-folder")).get(), &name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(SysStringLen(name), 0u) << "not saved: an empty name";
    SysFreeString(name);
}

TEST(MapDrawMapHdc, CopiesIntoTheHostsPixelsAndKeepsTheBitmap) {
    HostBitmap host(600, 500);
    ASSERT_TRUE(host.Valid());
    ComPtr<ICMap> map = NewMap();
    map->put_BackColor(kOlive);
    ASSERT_EQ(map->DrawMapHdc(host.Handle(), 50, 30, VARIANT_FALSE), S_OK);
    EXPECT_EQ(host.At(49, 29), 0u) << "outside the copy the host's pixels stay";
    EXPECT_EQ(host.At(50, 30), ToRgb(kOlive));
    EXPECT_EQ(host.At(549, 429), ToRgb(kOlive));
    EXPECT_EQ(host.At(550, 430), 0u);
    intptr_t mapHdc = 0;
    map->get_MapHdc(&mapHdc);
    EXPECT_NE(mapHdc, 0) << "DrawMapHdc keeps the bitmap";

    // Without repaint the kept bitmap is copied again: the new colour is not
    // rendered.
    map->put_BackColor(0x0000FF);
    HostBitmap second(500, 400);
    ASSERT_EQ(map->DrawMapHdc(second.Handle(), 0, 0, VARIANT_FALSE), S_OK);
    EXPECT_EQ(second.At(10, 10), ToRgb(kOlive));
    // Repaint renders.
    ASSERT_EQ(map->DrawMapHdc(second.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(second.At(10, 10), 0xFF0000u);
    // No context: the render still happens, nothing is copied.
    map->put_BackColor(0x00FF00);
    EXPECT_EQ(map->DrawMapHdc(0, 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(map->DrawMapHdc(second.Handle(), 0, 0, VARIANT_FALSE), S_OK);
    EXPECT_EQ(second.At(10, 10), 0x00FF00u);
    // A stale handle is refused by the drawing layer, not dereferenced.
    EXPECT_EQ(map->DrawMapHdc(0x12345678, 0, 0, VARIANT_FALSE), S_OK);
}

TEST(MapDrawMapHdc, ImageAfterDrawMapHdcFreesTheKeptBitmap) {
    ComPtr<ICMap> map = NewMap();
    HostBitmap host(500, 400);
    map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_FALSE);
    map->put_BackColor(kOlive);
    map->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
    ExpectFilled(DecodePng(ImageBytes(map.get())), ToRgb(kOlive), kPaletteTolerance, "Image renders");
    intptr_t mapHdc = 1;
    map->get_MapHdc(&mapHdc);
    EXPECT_EQ(mapHdc, 0);
}

// The back map is copied over the Map's background at (0, 0), before the
// Map's own passes; it renders only when it has no bitmap of its own.
TEST(MapBackMap, DrawnUnderTheMapAtTheOrigin) {
    ComPtr<ICMap> back = NewMap();
    back->put_Width(100);
    back->put_Height(80);
    back->put_BackColor(0x0000FF);  // red
    ComPtr<ICMap> map = NewMap();
    map->put_BackColor(kOlive);
    ASSERT_EQ(map->putref_BackMap(back.get()), S_OK);

    HostBitmap host(500, 400);
    ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(host.At(0, 0), 0xFF0000u);
    EXPECT_EQ(host.At(99, 79), 0xFF0000u);
    EXPECT_EQ(host.At(100, 79), ToRgb(kOlive));
    EXPECT_EQ(host.At(99, 80), ToRgb(kOlive));
    EXPECT_EQ(host.At(499, 399), ToRgb(kOlive));

    // The back map kept its bitmap: a new colour shows only after it is
    // repainted.
    intptr_t backHdc = 0;
    back->get_MapHdc(&backHdc);
    EXPECT_NE(backHdc, 0);
    back->put_BackColor(0xFF0000);  // blue
    map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE);
    EXPECT_EQ(host.At(10, 10), 0xFF0000u);
    back->DrawMapHdc(0, 0, 0, VARIANT_TRUE);
    map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE);
    EXPECT_EQ(host.At(10, 10), 0x0000FFu);

    // Image goes through the same render.
    map->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
    const Decoded image = DecodePng(ImageBytes(map.get()));
    ASSERT_TRUE(image.Valid());
    EXPECT_TRUE(Near(image.At(10, 10), 0x0000FFu, kPaletteTolerance));
    EXPECT_TRUE(Near(image.At(200, 200), ToRgb(kOlive), kPaletteTolerance));
}

TEST(MapBackMap, MapsThatAreEachOthersBackMapStillRender) {
    ComPtr<ICMap> a = NewMap();
    ComPtr<ICMap> b = NewMap();
    b->put_BackColor(kOlive);
    a->putref_BackMap(b.get());
    b->putref_BackMap(a.get());
    HostBitmap host(500, 400);
    // a renders and asks b, which has no bitmap and renders, asking a; a
    // has its bitmap by then and copies it as drawn so far (its white
    // background) over b, and b is copied under a: the recursion ends there.
    ASSERT_EQ(a->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(host.At(250, 200), 0xFFFFFFu);
    // Break the cycle so both go.
    a->putref_BackMap(nullptr);
    b->putref_BackMap(nullptr);
}

// A Map placed in another picture (by another Map's queue or a Legend):
// its background fills its own rectangle at the offset, and the target's
// origin and clip are as they were afterwards.
TEST(MapGeometryObject, DrawsItsRectangleAtTheOffset) {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(100);
    map->put_Height(80);
    map->put_BackColor(0x0000FF);
    map->put_DrawBackColor(VARIANT_FALSE);  // the placed Map fills anyway
    IGeometryObject* object = nullptr;
    ASSERT_EQ(map->QueryInterface(IID_IGeometryObject, reinterpret_cast<void**>(&object)), S_OK);
    ComPtr<IGeometryObject> placed = ComPtr<IGeometryObject>::Adopt(object);

    MapImage target(24);
    ASSERT_TRUE(target.Create(300, 200));
    CDrawDC surface;
    surface.AttachImage(&target);
    placed->Draw(&surface, 50, 40);
    const auto pixel = [&](int x, int y) { return GetPixel(target.GetDC(), x, y); };
    EXPECT_EQ(pixel(49, 39), 0xFFFFFFu);
    EXPECT_EQ(pixel(50, 40), 0x0000FFu);
    EXPECT_EQ(pixel(149, 119), 0x0000FFu);
    EXPECT_EQ(pixel(150, 119), 0xFFFFFFu);
    EXPECT_EQ(pixel(149, 120), 0xFFFFFFu);

    POINT origin{-1, -1};
    GetViewportOrgEx(target.GetDC(), &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    RECT clip{};
    GetClipBox(target.GetDC(), &clip);
    EXPECT_EQ(clip.right - clip.left, 300) << "the clip is restored";
    EXPECT_EQ(clip.bottom - clip.top, 200);
}

TEST(MapIdentify, WithoutLayersFindsNothing) {
    ComPtr<ICMap> map = NewMap();
    IRecordset* records = reinterpret_cast<IRecordset*>(1);
    EXPECT_EQ(map->Identify(nullptr, 5, &records), E_INVALIDARG);
    EXPECT_EQ(records, nullptr);
    records = reinterpret_cast<IRecordset*>(1);
    EXPECT_EQ(map->Identify(NewPoint(1, 2).get(), 5, &records), S_OK);
    EXPECT_EQ(records, nullptr);
}

// A script host reaches the outputs by name.
TEST(MapOutputByName, ImageSaveTempImageAndDrawMapHdc) {
    TempFolder folder;
    ComPtr<ICMap> map = NewMap();
    ByName byName(map.get());
    ASSERT_EQ(byName.Put(u"ImageFormat", I4(mcGIF)), S_OK);
    ASSERT_EQ(byName.Put(u"BackColor", I4(kOlive)), S_OK);

    VARIANT image;
    ASSERT_EQ(byName.Call(u"Image", DISPATCH_PROPERTYGET, {}, &image), S_OK);
    EXPECT_EQ(image.vt, VT_ARRAY | VT_UI1);
    ExpectFilled(DecodeWithGdal(BytesOf(image), ".gif"), ToRgb(kOlive), kPaletteTolerance, "GIF by name");
    VariantClear(&image);

    VARIANT dir;
    VariantInit(&dir);
    dir.vt = VT_BSTR;
    dir.bstrVal = SysAllocString(BStrOf(folder.Wide()).get());
    VARIANT name;
    ASSERT_EQ(byName.Call(u"SaveTempImage", DISPATCH_METHOD, {dir}, &name), S_OK);
    ASSERT_EQ(name.vt, VT_BSTR);
    const std::string file = ToUtf8(std::u16string_view(name.bstrVal, SysStringLen(name.bstrVal)));
    EXPECT_EQ(file.size(), 45u);
    EXPECT_TRUE(folder.Has(file));
    VariantClear(&name);
    VariantClear(&dir);

    HostBitmap host(500, 400);
    VARIANT hdc;
    VariantInit(&hdc);
    hdc.vt = VT_I8;
    hdc.llVal = host.Handle();
    ASSERT_EQ(byName.Call(u"DrawMapHdc", DISPATCH_METHOD, {hdc, I4(0), I4(0), Bool(false)}, nullptr), S_OK);
    EXPECT_EQ(host.At(250, 200), ToRgb(kOlive));
    EXPECT_NE(byName.GetNumber(u"MapHdc"), 0);
    EXPECT_EQ(byName.GetNumber(u"IsAnythingPainted"), -1);
}

}  // namespace
}  // namespace korvel::test

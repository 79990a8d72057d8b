// The Legend as a host uses it: items and their symbols, the size its
// layout needs with the Font's own measurements, its pictures (encoded,
// saved under a unique name, and drawn onto a Map at a pixel position) in
// both smoothing modes.
#include "../object/MapTestSupport.h"

#include "drawing/pictures/PictureCache.h"
#include "map/LegendLayout.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace korvel::test {
namespace {

// Drives a Legend through its COM interfaces, from property defaults to finished pictures. A
// typical test adds items, reads or sets their symbols, sets the item type, calls CalculateSize
// and then reads the size or asks for an output. That order matters, because an output does not
// measure the items again once a size is set. Pixel checks rest on the standard layout: 4 pixels
// of border on a side, icons of 20 x 16, 6 before the text and 5 between items. An output that
// cannot be made still returns S_OK and tells of it by a flag, an empty name or an untouched
// VARIANT.
constexpr uint32_t kWhite = 0xFFFFFF;
// Red sits in the low byte here, so pixels read back from a HostBitmap are compared with
// ToRgb(kRed). White, black and the greys read the same in either byte order and need no
// conversion.
constexpr uint32_t kRed = 0x0000FF;  // COLORREF

ComPtr<ILegend> NewLegend() { return Create<ILegend>(CLSID_Legend, IID_ILegend); }

// Takes over the BSTR and frees it, so a caller may pass each string only once and must not read
// it afterwards. The length comes from SysStringLen, which is 0 for null, so a null string and an
// empty one both give u"".
std::u16string Text(BSTR text) {
    std::u16string out(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return out;
}

// Returns the index that the Legend reported, for use in later calls on the same item. It stays -1
// if AddItem fails and does not set it.
int32_t AddItem(ILegend* legend, const char16_t* text) {
    int32_t index = -1;
    EXPECT_EQ(legend->AddItem(&index), S_OK);
    EXPECT_EQ(legend->put_ItemText(index, BStr(text).get()), S_OK);
    return index;
}

// "temp_" + 8, 4, 4, 4 and 12 lower-case hexadecimal digits joined by "A"
// + "." + the extension.
bool IsTempName(const std::string& text, const std::string& extension) {
    const std::string prefix = "temp_";
    const std::string suffix = "." + extension;
    // The 36 characters are 8 + 4 + 4 + 4 + 12 digits and 4 joints. Checking the whole length
    // first keeps the suffix offset from wrapping below zero and the indexes of the loop inside
    // the text.
    if (text.size() != prefix.size() + 36 + suffix.size()) return false;
    if (text.compare(0, prefix.size(), prefix) != 0 || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = 0; i < 36; ++i) {
        const char c = text[prefix.size() + i];
        // The joints follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23. An
        // upper-case "A" cannot pass for a digit, because only lower-case ones are accepted.
        const bool joint = i == 8 || i == 13 || i == 18 || i == 23;
        if (joint ? c != 'A' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Asks the Legend's own Font object, so expectations built from the result hold for whatever font
// the machine provides.
int32_t Measure(ICFont* font, const char16_t* text, bool height) {
    int32_t value = 0;
    BStr s(text);
    EXPECT_EQ(height ? font->GetStringHeight(s.get(), &value) : font->GetStringWidth(s.get(), &value), S_OK);
    return value;
}

TEST(Legend, DefaultsThroughDispatch) {
    ComPtr<ILegend> legend = NewLegend();
    ASSERT_TRUE(legend);
    ByName call(legend.get());
    struct Case {
        const char16_t* name;
        double value;
    };
    for (const Case& c : {Case{u"IconHeight", 16}, Case{u"IconWidth", 20}, Case{u"Width", 0}, Case{u"Height", 0},
                          Case{u"ImageFormat", 1}, Case{u"JPEGCompression", 80}, Case{u"Interlaced", 0},
                          Case{u"ItemCount", 0}}) {
        EXPECT_EQ(call.GetNumber(c.name), c.value) << ToUtf8(c.name);
    }
    ComPtr<ISymbol> background;
    ASSERT_EQ(legend->get_Background(background.put()), S_OK);
    OLE_COLOR colour = 0;
    background->get_FillColor(&colour);
    EXPECT_EQ(colour, kWhite);
    int32_t size = 0;
    background->get_Size(&size);
    EXPECT_EQ(size, 1);
    ComPtr<ICFont> font;
    ASSERT_EQ(legend->get_Font(font.put()), S_OK);
    font->get_Size(&size);
    EXPECT_EQ(size, 14);
    ComPtr<ISymbol> again;
    legend->get_Background(again.put());
    EXPECT_EQ(again.get(), background.get()) << "the live object, not a copy";

    // The puts of 0 and -4 still report S_OK, so only reading the property back shows that the
    // earlier 300 was kept.
    for (const char16_t* name : {u"Width", u"Height", u"IconWidth", u"IconHeight"}) {
        EXPECT_EQ(call.Put(name, I4(300)), S_OK);
        EXPECT_EQ(call.Put(name, I4(0)), S_OK);
        EXPECT_EQ(call.Put(name, I4(-4)), S_OK);
        EXPECT_EQ(call.GetNumber(name), 300) << ToUtf8(name) << ": only sizes above 0 are kept";
    }
}

TEST(Legend, ItemsSymbolsAndIndexes) {
    ComPtr<ILegend> legend = NewLegend();
    AddItem(legend.get(), u"first");
    VARIANT_BOOL set = VARIANT_TRUE;
    ASSERT_EQ(legend->get_IsSymbolSet(0, &set), S_OK);
    EXPECT_FALSE(set) << "a new item shows no picture";

    ComPtr<ISymbol> symbol;
    ASSERT_EQ(legend->get_ItemSymbol(0, symbol.put()), S_OK);
    ASSERT_TRUE(symbol);
    legend->get_IsSymbolSet(0, &set);
    EXPECT_TRUE(set) << "reading the symbol is enough to show it";
    // Setting the symbol to null only hides the picture. The get_ItemSymbol call further down
    // returns the same object and, as a read, marks the symbol as set again.
    ASSERT_EQ(legend->putref_ItemSymbol(0, nullptr), S_OK);
    legend->get_IsSymbolSet(0, &set);
    EXPECT_FALSE(set);
    ComPtr<ISymbol> kept;
    legend->get_ItemSymbol(0, kept.put());
    EXPECT_EQ(kept.get(), symbol.get()) << "Nothing keeps the old Symbol";

    struct Case {
        const char* reason;
        int32_t index;
        HRESULT hr;
        int32_t count;
    };
    // The rows build on each other: the list holds one item at the start, grows to 2 and then 3,
    // and stays at 3 through the refused calls. An index equal to the count is valid and appends,
    // so 2 works with two items while 4 fails with three.
    for (const Case& c : {Case{"before the first", 0, S_OK, 2}, Case{"at the end appends", 2, S_OK, 3},
                          Case{"past the end", 4, E_INVALIDARG, 3}, Case{"negative", -1, E_INVALIDARG, 3}}) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(legend->InsertItem(c.index), c.hr);
        int32_t count = 0;
        legend->get_ItemCount(&count);
        EXPECT_EQ(count, c.count);
    }
    BSTR text = nullptr;
    ASSERT_EQ(legend->get_ItemText(1, &text), S_OK);
    EXPECT_EQ(Text(text), u"first") << "the insert at 0 moved it down";
    // With three items the valid indexes are 0 to 2. Unlike InsertItem, the calls that address an
    // existing item refuse an index equal to the count.
    EXPECT_EQ(legend->get_ItemText(3, &text), E_INVALIDARG);
    EXPECT_EQ(legend->put_ItemType(5, mcLineLayer), E_INVALIDARG);
    EXPECT_EQ(legend->Remove(3), E_INVALIDARG);
    EXPECT_EQ(legend->Remove(0), S_OK);
    // Two items are left, so index 0 is valid and the error can only come from the null
    // out-pointer.
    EXPECT_EQ(legend->get_ItemSymbol(0, nullptr), E_POINTER);
    EXPECT_EQ(legend->Clear(), S_OK);
    int32_t count = -1;
    legend->get_ItemCount(&count);
    EXPECT_EQ(count, 0);
}

TEST(Legend, CalculateSizeMeasuresWithItsFont) {
    ComPtr<ILegend> legend = NewLegend();
    ComPtr<ICFont> font;
    legend->get_Font(font.put());
    AddItem(legend.get(), u"Forest");
    AddItem(legend.get(), u"Rivers and lakes");
    ASSERT_EQ(legend->CalculateSize(), S_OK);
    // The items' symbols were never read, so the entries say false and leave out the icon's width.
    // Calling get_ItemSymbol on one of them would make the computed width 20 larger than this
    // expectation.
    const std::vector<SLegendEntry> entries = {
        {Measure(font.get(), u"Forest", false), Measure(font.get(), u"Forest", true), false, 0},
        {Measure(font.get(), u"Rivers and lakes", false), Measure(font.get(), u"Rivers and lakes", true), false, 0},
    };
    const SIZE expected = LegendSize(entries, SLegendLook{});
    int32_t width = 0, height = 0;
    legend->get_Width(&width);
    legend->get_Height(&height);
    EXPECT_EQ(width, expected.cx);
    EXPECT_EQ(height, expected.cy);
    // Repeats the width without LegendSize, so that a mistake shared by the layout code and the
    // Legend would still show: the longer text, 6 beside it and 8 of border.
    EXPECT_EQ(width, entries[1].textWidth + 6 + 8);

    // The size stays for later outputs: an item added afterwards needs a
    // new CalculateSize.
    AddItem(legend.get(), u"A much longer text than the others");
    VARIANT image;
    VariantInit(&image);
    ASSERT_EQ(legend->get_Image(&image), S_OK);
    VariantClear(&image);
    int32_t after = 0;
    legend->get_Width(&after);
    EXPECT_EQ(after, width);
}

TEST(Legend, SaveTempImageNamesItsFileByTheFormat) {
    testsupport::TempFolder folder;
    ComPtr<ILegend> legend = NewLegend();
    AddItem(legend.get(), u"Roads");
    BSTR name = nullptr;
    EXPECT_EQ(legend->SaveTempImage(nullptr, &name), E_INVALIDARG);
    const std::string dir = folder.Path().string();
    struct Case {
        int32_t format;
        const char* extension;
    };
    // Format 9 is not one of the known formats and falls back to JPEG, as the last row expects.
    for (const Case& c : {Case{0, "bmp"}, Case{2, "png"}, Case{3, "gif"}, Case{1, "jpg"}, Case{9, "jpg"}}) {
        SCOPED_TRACE(c.extension);
        legend->put_ImageFormat(static_cast<::eImageFormat>(c.format));
        // With and without a closing separator.
        for (const std::string& given : {dir, dir + "/"}) {
            ASSERT_EQ(legend->SaveTempImage(BStrOf(FromUtf8(given)).get(), &name), S_OK);
            // The returned name has no folder in it, which is why it is joined to the folder's
            // path to find the file. Text frees the string, so name can be filled again in the
            // next round.
            const std::string text = ToUtf8(Text(name));
            EXPECT_TRUE(IsTempName(text, c.extension)) << text;
            EXPECT_GT(std::filesystem::file_size(folder.Path() / text), 0u);
        }
    }
    // A folder that does not exist is not an error of the call: it returns S_OK, unlike the null
    // folder above, which gives E_INVALIDARG.
    ASSERT_EQ(legend->SaveTempImage(BStr(u"/no/such/folder").get(), &name), S_OK);
    EXPECT_EQ(Text(name), u"") << "a picture that could not be written has no name";
}

// A legend of one red box item: the box, the text beside it, the white
// background around them.
ComPtr<ILegend> BoxLegend() {
    ComPtr<ILegend> legend = NewLegend();
    const int32_t index = AddItem(legend.get(), u"Wetlands");
    ComPtr<ISymbol> symbol;
    // Fetching the symbol also marks it as set. Without this call the item would have no icon and
    // its text would start at the left border.
    legend->get_ItemSymbol(index, symbol.put());
    symbol->put_FillColor(kRed);
    symbol->put_LineColor(kRed);
    legend->put_ItemType(index, mcPolygonLayer);
    // Comes last because the set symbol adds the icon's 20 pixels to the width, and a size taken
    // earlier would be too narrow.
    legend->CalculateSize();
    return legend;
}

TEST(Legend, DrawnOntoAMapAtAPixelPositionInBothSmoothingModes) {
    for (eSmoothingMode smoothing : {mcNone, mcAntialias}) {
        SCOPED_TRACE(smoothing == mcNone ? "aliased" : "antialiased");
        ComPtr<ILegend> legend = BoxLegend();
        int32_t width = 0, height = 0;
        legend->get_Width(&width);
        legend->get_Height(&height);
        // Keeps the text scan below from being empty: it runs from 30 to width - 5 inside the
        // legend, which is at least 7 columns when the width is above 40.
        ASSERT_GT(width, 40);

        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        map->put_BackColor(0x808080);
        map->put_SmoothingMode(smoothing);
        ASSERT_EQ(map->DrawLegend(legend.get(), 30, 20), S_OK);
        HostBitmap host(200, 100);
        ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        // The box of 20 x 16 sits at (4, 4) inside the legend.
        EXPECT_EQ(host.At(30 + 14, 20 + 4 + 8), ToRgb(kRed));
        // The box's outline has round corners: the background is read well
        // clear of them, where no surface blends an edge.
        EXPECT_EQ(host.At(30 + width - 2, 20 + height - 2), kWhite) << "the legend's background";
        EXPECT_EQ(host.At(29, 20 + 5), 0x808080u) << "left of the legend: the Map";
        EXPECT_EQ(host.At(30 + width + 1, 20 + 5), 0x808080u) << "right of the legend: the Map";
        int dark = 0;
        // Inside the legend the text starts at x = 4 + 20 + 6 = 30, so the scan skips the icon.
        // The 4 pixels left out at the right, top and bottom are the border, whose outline would
        // otherwise count as dark.
        for (int x = 30 + 30; x < 30 + width - 4; ++x)
            for (int y = 20 + 4; y < 20 + height - 4; ++y) dark += host.At(x, y) < 0x404040;
        EXPECT_GT(dark, 20) << "the text";
    }
}

// Polygon items drawn with their default symbol (an outline 8 pixels
// wide) stay inside their 20 x 16 icons: the rows between the icons and
// the columns beside them keep the background, so stacked items never run
// together into one bar. An outline too wide for the icon is narrowed.
TEST(Legend, PolygonItemsStayInTheirIconCells) {
    constexpr uint32_t kBlack = 0x000000;
    struct OutlineCase {
        const char* reason;
        int32_t size;
    };
    for (eSmoothingMode smoothing : {mcNone, mcAntialias}) {
        for (const OutlineCase& c : {OutlineCase{"default outline", 8}, OutlineCase{"one pixel", 1},
                                     OutlineCase{"odd width", 5}, OutlineCase{"wider than the icon", 40}}) {
            SCOPED_TRACE(std::string(smoothing == mcNone ? "aliased, " : "antialiased, ") + c.reason);
            ComPtr<ILegend> legend = NewLegend();
            constexpr int kItems = 4;
            for (int i = 0; i < kItems; ++i) {
                const int32_t index = AddItem(legend.get(), u"Wetlands");
                ComPtr<ISymbol> symbol;
                legend->get_ItemSymbol(index, symbol.put());
                symbol->put_Size(c.size);
                symbol->put_LineColor(kBlack);
                symbol->put_FillColor(kRed);
                legend->put_ItemType(index, mcPolygonLayer);
            }
            legend->CalculateSize();
            int32_t width = 0, height = 0;
            legend->get_Width(&width);
            legend->get_Height(&height);
            ComPtr<ICMap> map = NewMap();
            // The Map is exactly as large as the legend, which is drawn at (0, 0), so host
            // coordinates are also legend coordinates.
            map->put_Width(width);
            map->put_Height(height);
            map->put_SmoothingMode(smoothing);
            ASSERT_EQ(map->DrawLegend(legend.get(), 0, 0), S_OK);
            HostBitmap host(width, height);
            ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);

            ComPtr<ICFont> font;
            legend->get_Font(font.put());
            // An item is as high as its text but never lower than the 16 of its icon. The height
            // has to be measured, since it depends on the font.
            const int itemHeight = std::max(16, Measure(font.get(), u"Wetlands", true));
            // The icons' column: x from 4 to 23; texts start at 30.
            std::vector<bool> inCell(static_cast<size_t>(height), false);
            for (int i = 0; i < kItems; ++i) {
                // The same centring as in the layout: for text 20 high, item 1 has its icon at 4 +
                // 1 * 25 + 2 = 31, and its rows run from 31 to 46.
                const int top = 4 + i * (itemHeight + 5) + (itemHeight - 16) / 2;
                for (int y = top; y < top + 16; ++y) inCell[static_cast<size_t>(y)] = true;
                EXPECT_EQ(host.At(4 + 10, top + 8), ToRgb(kRed)) << "the fill, item " << i;
                // A one-pixel outline does not reach x = 5, the second column of the icon, so that
                // case only checks the fill. The case of 40 still has to show both colours, which
                // proves that narrowing leaves some fill.
                if (c.size > 1) {
                    EXPECT_EQ(host.At(5, top + 8), kBlack) << "the outline, item " << i;
                }
            }
            int outside = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 28; ++x)
                    if ((x < 4 || x >= 24 || !inCell[static_cast<size_t>(y)]) && host.At(x, y) != kWhite) ++outside;
            EXPECT_EQ(outside, 0) << "pixels drawn outside the icons";
        }
    }
}

TEST(Legend, ImageAndSaveImage) {
    testsupport::TempFolder folder;
    ComPtr<ILegend> legend = BoxLegend();
    legend->put_ImageFormat(mcPNG);
    VARIANT image;
    VariantInit(&image);
    ASSERT_EQ(legend->get_Image(&image), S_OK);
    const std::vector<uint8_t> bytes = BytesOf(image);
    VariantClear(&image);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file starts with an 8-byte signature whose second to fourth bytes spell "PNG", so this
    // tells the format set above from the default JPEG.
    EXPECT_EQ(bytes[1], 'P');

    VARIANT_BOOL saved = VARIANT_FALSE;
    const std::u16string path = FromUtf8((folder.Path() / "legend.png").string());
    ASSERT_EQ(legend->SaveImage(BStrOf(path).get(), &saved), S_OK);
    EXPECT_TRUE(saved);
    ASSERT_EQ(legend->SaveImage(BStr(u"/no/such/folder/legend.png").get(), &saved), S_OK);
    EXPECT_FALSE(saved);
}

// A legend too large to make is refused before anything is drawn: its
// picture marker is never decoded, the outputs fail as they fail for any
// other reason, and error info names the size and the limit.
TEST(Legend, SizesBeyondTheLimitsAreRefusedBeforeDrawing) {
    testsupport::TempFolder folder;
    folder.Write("marker.bmp", "XM" + std::string(60, '\0'));
    struct Case {
        int32_t width;  // 0: as computed
        int32_t height;
        int format;
        // The first two rows break a limit on one side. The third breaks the one on the area: 300
        // x 1000000 is 300000000 pixels, above 268435456, which is 2 to the power of 28.
        const char* refusal;  // {} stands for the computed width
    } cases[] = {
        {0, 1000000, mcJPEG, "A JPEG picture of {} x 1000000 pixels exceeds the limit of 65500 pixels a side."},
        {0, 70000, mcGIF, "A GIF picture of {} x 70000 pixels exceeds the limit of 65535 pixels a side."},
        {300, 1000000, mcPNG, "A picture of 300 x 1000000 pixels exceeds the limit of 268435456 pixels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ComPtr<ILegend> legend = NewLegend();
        const int32_t item = AddItem(legend.get(), u"Marker");
        ComPtr<ISymbol> symbol;
        ASSERT_EQ(legend->get_ItemSymbol(item, symbol.put()), S_OK);
        symbol->put_PointStyle(static_cast<ePointStyle>(500));
        symbol->put_Bitmap(BStrOf(folder.Wide("marker.bmp")).get());
        legend->put_ImageFormat(static_cast<::eImageFormat>(c.format));
        ASSERT_EQ(legend->CalculateSize(), S_OK);
        // The sizes are overridden after CalculateSize, which computes both itself. A width of 0
        // in the table keeps the computed one.
        if (c.width) legend->put_Width(c.width);
        legend->put_Height(c.height);
        int32_t width = 0;
        legend->get_Width(&width);
        std::string expected = c.refusal;
        // The computed width depends on the font, so it is read back from the Legend and put into
        // the message in place of "{}". The third row has no placeholder and stays as it is.
        if (const size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, std::to_string(width));

        // The counter is shared by the whole process, so only its change matters. It is read after
        // the set-up, and all three outputs below must leave it where it is.
        const uint64_t decodes = PictureDecodeCount();
        VARIANT image;
        VariantInit(&image);
        // A type other than VT_EMPTY makes a change visible: if the call cleared or filled the
        // VARIANT, VT_I4 would be gone. For the same reason saved starts as true below.
        image.vt = VT_I4;
        EXPECT_EQ(legend->get_Image(&image), S_OK);
        EXPECT_EQ(image.vt, VT_I4) << "left untouched";
        EXPECT_EQ(ToUtf8(testsupport::ErrorText()), expected);
        VARIANT_BOOL saved = VARIANT_TRUE;
        EXPECT_EQ(legend->SaveImage(BStrOf(folder.Wide("legend.pic")).get(), &saved), S_OK);
        EXPECT_FALSE(saved);
        EXPECT_EQ(ToUtf8(testsupport::ErrorText()), expected);
        BSTR name = nullptr;
        EXPECT_EQ(legend->SaveTempImage(BStrOf(folder.Wide()).get(), &name), S_OK);
        EXPECT_EQ(Text(name), u"");
        EXPECT_EQ(PictureDecodeCount(), decodes) << "nothing was drawn";
        EXPECT_FALSE(folder.Has("legend.pic"));
    }
    // The same legend at a size it can make draws its marker.
    ComPtr<ILegend> legend = NewLegend();
    const int32_t item = AddItem(legend.get(), u"Marker");
    ComPtr<ISymbol> symbol;
    ASSERT_EQ(legend->get_ItemSymbol(item, symbol.put()), S_OK);
    symbol->put_PointStyle(static_cast<ePointStyle>(500));
    folder.Write("other.bmp", "XM" + std::string(61, '\0'));
    symbol->put_Bitmap(BStrOf(folder.Wide("other.bmp")).get());
    // This is the counterpart to the loop: one drawn marker raises the counter by one, so an
    // unchanged counter above really means that the marker was not decoded. CalculateSize is not
    // called here, so Width and Height are still 0, and get_Image is expected to make a picture
    // all the same.
    const uint64_t decodes = PictureDecodeCount();
    VARIANT image;
    VariantInit(&image);
    EXPECT_EQ(legend->get_Image(&image), S_OK);
    EXPECT_NE(image.vt, VT_EMPTY);
    VariantClear(&image);
    EXPECT_EQ(PictureDecodeCount(), decodes + 1);
}

}  // namespace
}  // namespace korvel::test

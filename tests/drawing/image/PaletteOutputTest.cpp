// PNG and GIF specifics: transparency by opacity, resolution, the fixed
// GIF layout.
#include "Decoders.h"
#include "TestImage.h"

#include "drawing/agg/CAggDC.h"
#include "drawing/image/CImageMemFile.h"
#include "drawing/image/MapImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>

namespace {

using namespace korvel;
using namespace korvel::test;

// The transparent colour is one of the picture's blocks.
const uint32_t kTransparentRgb = TestColour(20, 15);

// Saves in whatever format the caller has set and copies the bytes out, so the result outlives the
// CImageMemFile. A failed save is recorded with EXPECT, because ASSERT needs a function returning
// void, and the caller carries on with what was written.
std::vector<uint8_t> Encode(MapImage& image) {
    CImageMemFile memory;
    EXPECT_EQ(image.SaveToMemory(&memory), 1);
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Length());
}

// Answers the first chunk of that type, or null. The pointer leads into the caller's list, so the
// list must outlive it; the calls that pass a temporary list only compare the result with null.
const Chunk* Find(const std::vector<Chunk>& chunks, const char* type) {
    for (const Chunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

TEST(PngOutput, TransparencyFollowsOpacity) {
    struct Case {
        double opacity;
        bool hasTrns;
        // Compared only where hasTrns is true; the 0 in the other rows is a filler. For an opacity
        // of 0.5 the product is 127.5, hence 127.
        int otherAlpha;
        const char* why;
    } cases[] = {
        {1.0, false, 0, "opaque images carry no tRNS even with a transparent colour"},
        {0.5, true, 127, "every entry gets opacity * 255 truncated"},
        {0.0, true, 255, "an opacity of 0 keeps the other entries opaque"},
        {1.5, false, 0, "an opacity above 1 is ignored"},
    };
    for (const Case& c : cases) {
        MapImage image(24);
        ASSERT_TRUE(DrawTestImage(image));
        image.SetFormat(mcPNG);
        // The setter takes a COLORREF, which holds red in the low byte, so the block's 0x911EB4
        // goes in as 0xB41E91.
        image.SetTransparentColor(static_cast<int32_t>(ToColorref(kTransparentRgb)));
        image.SetOpacity(c.opacity);
        std::vector<uint8_t> bytes = Encode(image);
        std::vector<Chunk> chunks = PngChunks(bytes);
        const Chunk* plte = Find(chunks, "PLTE");
        ASSERT_NE(plte, nullptr);
        EXPECT_EQ(plte->data.size(), 256u * 3) << "always 256 entries";
        const Chunk* trns = Find(chunks, "tRNS");
        ASSERT_EQ(trns != nullptr, c.hasTrns) << c.why;
        if (!trns) continue;
        ASSERT_EQ(trns->data.size(), 256u);
        // -1 means none found yet. It lets the loop catch a second zero alpha, and the check after
        // the loop catch a table without one.
        int transparent = -1;
        for (int i = 0; i < 256; ++i) {
            if (trns->data[i] == 0) {
                EXPECT_EQ(transparent, -1) << "one transparent entry";
                transparent = i;
            } else {
                EXPECT_EQ(trns->data[i], c.otherAlpha) << c.why << " entry " << i;
            }
        }
        ASSERT_GE(transparent, 0);
        uint32_t entry = (plte->data[transparent * 3] << 16) | (plte->data[transparent * 3 + 1] << 8) |
                         plte->data[transparent * 3 + 2];
        EXPECT_TRUE(Near(entry, kTransparentRgb, 4)) << "the transparent entry holds the colour";
    }
}

TEST(PngOutput, TheMapKeepsItsOwnBottomLeftPixel) {
    // The transparent colour borrows the first stored pixel to get into
    // the palette; the map bitmap must not keep it.
    MapImage image(32);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcPNG);
    // In red, green, blue order this is 0x563412, which none of the twelve blocks has, so the
    // picture itself cannot supply the palette entry.
    image.SetTransparentColor(0x00123456);
    image.SetOpacity(0.5);
    Encode(image);
    // Rows are stored from the bottom up, so the first stored pixel is the bottom left one: block
    // row 32 / 11 = 2, column 0, colour 0xBCF60C.
    EXPECT_EQ(GetPixel(image.GetDC(), 0, kTestHeight - 1), ToColorref(TestColour(0, kTestHeight - 1)));
    image.SetFormat(mcGIF);
    // GIF output marks a transparent colour only at opacity 0, so the 0.5 used for PNG would not
    // exercise this path.
    image.SetOpacity(0.0);
    Encode(image);
    EXPECT_EQ(GetPixel(image.GetDC(), 0, kTestHeight - 1), ToColorref(TestColour(0, kTestHeight - 1)));
}

TEST(PngOutput, ResolutionOnlyInFiles) {
    std::string folder = TestFolder("phys");
    MapImage image(24);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcPNG);
    image.SetResolution(96);
    std::string path = folder + "/dpi.png";
    ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    std::vector<Chunk> chunks = PngChunks(ReadFile(path));
    const Chunk* phys = Find(chunks, "pHYs");
    ASSERT_NE(phys, nullptr);
    ASSERT_EQ(phys->data.size(), 9u);
    // PNG stores its integers with the high byte first, unlike the GIF and BMP fields.
    auto u32 = [&](size_t at) {
        return (phys->data[at] << 24) | (phys->data[at + 1] << 16) | (phys->data[at + 2] << 8) | phys->data[at + 3];
    };
    // 96 dots per inch, in the metre unit viewers turn back into dpi.
    EXPECT_EQ(u32(0), 3780);
    // 96 / 0.0254 = 3779.5, rounded to 3780 dots per metre; both directions must agree.
    EXPECT_EQ(u32(4), 3780);
    EXPECT_EQ(phys->data[8], 1);
    if (HaveTool("pngcheck")) {
        ToolResult check = RunTool("pngcheck -v " + path);
        EXPECT_NE(check.output.find("96 dpi"), std::string::npos) << check.output;
    }
    // The resolution is still 96 here, so the chunk is missing because of the destination, not the
    // setting.
    EXPECT_EQ(Find(PngChunks(Encode(image)), "pHYs"), nullptr) << "memory output carries none";
    // With -1 a file carries no pHYs either. The same path is written again, so the check reads
    // the new file only if the old one was replaced.
    image.SetResolution(-1);
    ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    EXPECT_EQ(Find(PngChunks(ReadFile(path)), "pHYs"), nullptr);
    std::filesystem::remove_all(folder);
}

// Offsets in our GIF: 13-byte header, 768-byte table, then the extension.
constexpr size_t kExtension = 13 + 768;

TEST(GifOutput, FixedLayoutWhateverTheColourCount) {
    MapImage image(24);
    // Both sizes exceed 255, so both bytes of each 16-bit field are put to the test: 600 is
    // 0x0258, stored as 0x58, 0x02.
    ASSERT_EQ(image.Create(600, 400), 1);
    RECT half{0, 0, 300, 400};
    // The COLORREF 0x0000FF is red, which the decoder reports as 0xFF0000. The right edge of a
    // RECT is exclusive, so x = 299 is the last red column and 300 shows the white ground.
    FillSolidRect(image.GetDC(), &half, 0x0000FF);
    image.SetFormat(mcGIF);
    std::vector<uint8_t> bytes = Encode(image);
    // The extension takes 8 bytes and the image descriptor 10, which puts the code size byte at
    // kExtension + 18. The strict comparison makes that index valid.
    ASSERT_GT(bytes.size(), kExtension + 8 + 10);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), 600);
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 400);
    // 0xF7 is binary 1111 0111: the top bit announces a global table, and the low three bits, 7,
    // give its size as 2 to the power 7 + 1 = 256.
    EXPECT_EQ(bytes[10], 0xF7) << "a 256-entry global table even for two colours";
    EXPECT_EQ(bytes[kExtension], 0x21);
    EXPECT_EQ(bytes[kExtension + 1], 0xF9);
    // The flags byte of the graphic control extension. Its lowest bit says whether the index at
    // kExtension + 6 counts as transparent.
    EXPECT_EQ(bytes[kExtension + 3], 0) << "no transparency";
    EXPECT_EQ(bytes[kExtension + 8], 0x2C) << "image descriptor";
    EXPECT_EQ(bytes[kExtension + 17], 0x07) << "not interlaced, no local table";
    EXPECT_EQ(bytes[kExtension + 18], 8) << "minimum code size";
    EXPECT_EQ(bytes.back(), 0x3B);
    Decoded decoded = DecodeWithGdal(bytes, ".gif");
    ASSERT_TRUE(decoded.Valid());
    EXPECT_TRUE(Near(decoded.At(299, 10), 0xFF0000, 4));
    EXPECT_TRUE(Near(decoded.At(300, 399), 0xFFFFFF, 4));
    image.SetInterlaced(1);
    std::vector<uint8_t> interlaced = Encode(image);
    // Only bit 0x40, the interlace flag, differs from the 0x07 above.
    EXPECT_EQ(interlaced[kExtension + 17], 0x47);
}

// A GIF palette entry is either fully transparent or opaque, so an opacity of 0.5 has no
// counterpart and must leave the flag clear.
TEST(GifOutput, TransparentOnlyAtOpacityZero) {
    struct Case {
        double opacity;
        int flags;
    } cases[] = {{1.0, 0}, {0.5, 0}, {0.0, 1}};
    for (const Case& c : cases) {
        MapImage image(32);
        ASSERT_TRUE(DrawTestImage(image));
        image.SetFormat(mcGIF);
        image.SetTransparentColor(static_cast<int32_t>(ToColorref(kTransparentRgb)));
        image.SetOpacity(c.opacity);
        std::vector<uint8_t> bytes = Encode(image);
        EXPECT_EQ(bytes[kExtension + 3], c.flags) << "opacity " << c.opacity;
        if (!c.flags) {
            EXPECT_EQ(bytes[kExtension + 6], 0) << "index 0 when there is none";
            continue;
        }
        int index = bytes[kExtension + 6];
        uint32_t entry = (bytes[13 + index * 3] << 16) | (bytes[13 + index * 3 + 1] << 8) | bytes[13 + index * 3 + 2];
        EXPECT_TRUE(Near(entry, kTransparentRgb, 4));
    }
}

TEST(GifOutput, TooLargeForTheFormatFailsCleanly) {
    MapImage image(24);
    // One more than the 65535 that 16 bits can hold. Creating the image has to succeed, so that
    // the refusal comes from the writer; SaveToMemory is called directly because Encode expects
    // success.
    ASSERT_EQ(image.Create(65536, 1), 1);
    image.SetFormat(mcGIF);
    CImageMemFile memory;
    EXPECT_EQ(image.SaveToMemory(&memory), 0) << "widths are 16-bit fields";
}

}  // namespace

namespace antialiased {

using namespace korvel;
using namespace korvel::test;

// An antialiased picture of far more than 256 colours: white ground, red
// and blue fills with outlines, slanted lines and black text.
void DrawAntialiasedPicture(MapImage& image, CAggDC& dc) {
    ASSERT_TRUE(image.Create(320, 200));
    dc.AttachImage(&image);
    dc.SetBkMode(TRANSPARENT);
    HPEN outline = CreatePen(PS_SOLID, 1, 0x000000);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(40, 90, 220));
    // The previous objects are kept to be selected back before outline, red and blue are deleted,
    // since a GDI object must not be deleted while a device context has it selected.
    HGDIOBJ oldPen = dc.SelectPen(outline);
    HGDIOBJ oldBrush = dc.SelectBrush(red);
    for (int i = 0; i < 5; ++i) dc.Ellipse(10 + i * 37, 10 + i * 7, 60 + i * 41, 70 + i * 9);
    dc.SelectBrush(blue);
    POINT ring[5] = {{200, 20}, {310, 40}, {290, 120}, {230, 150}, {190, 90}};
    dc.Polygon(ring, 5);
    for (int i = 0; i < 12; ++i) {
        // Widths cycle through 1, 2 and 3. With i at most 11, 20 * i reaches 220, so both varying
        // components stay within a byte.
        HPEN pen = CreatePen(PS_SOLID, 1 + i % 3, RGB(20 * i, 120, 255 - 20 * i));
        dc.SelectPen(pen);
        POINT line[2] = {{5, 100 + i * 7}, {315, 130 + i * 5}};
        dc.Polyline(line, 2);
        dc.SelectPen(outline);
        DeleteObject(pen);
    }
    LOGFONTW font{};
    font.lfHeight = -18;
    font.lfWeight = 700;
    font.lfQuality = ANTIALIASED_QUALITY;
    const char16_t face[] = u"Liberation Sans";
    // std::end lies past the terminating zero, so the terminator is copied along with the name.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    HFONT text = CreateFontIndirectW(&font);
    HFONT oldFont = dc.SelectFont(text);
    dc.SetTextColor(0x000000);
    const char16_t label[] = u"Harbour Bridge 1932";
    dc.TextOut(20, 168, label, static_cast<int>(std::size(label) - 1));
    dc.SelectFont(oldFont);
    DeleteObject(text);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    DeleteObject(outline);
    DeleteObject(red);
    DeleteObject(blue);
}

// For 32-bit images only: it steps four bytes per pixel, reads blue, green, red and ignores the
// fourth. The result has the same 0xRRGGBB form as the decoded pixels.
uint32_t SourceRgb(MapImage& image, int x, int y) {
    const uint8_t* p = image.GetPixels().RowFromTop(y) + x * 4;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

TEST(PaletteOutput, AntialiasedPictureKeepsItsMainColoursExact) {
    MapImage image(32);
    CAggDC dc;
    DrawAntialiasedPicture(image, dc);
    std::map<uint32_t, int> sourceCounts;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ++sourceCounts[SourceRgb(image, x, y)];
    // Up to 256 colours would fit the palette exactly and prove nothing about the reduction.
    ASSERT_GT(sourceCounts.size(), 600u) << "the picture needs the quantiser";
    ASSERT_GT(sourceCounts[0x000000], 40) << "the text has solid black pixels";

    for (int format : {mcPNG, mcGIF}) {
        image.SetFormat(format);
        const std::vector<uint8_t> bytes = Encode(image);
        const Decoded decoded = format == mcPNG ? DecodePng(bytes) : DecodeWithGdal(bytes, ".gif");
        ASSERT_TRUE(decoded.Valid());
        const char* name = format == mcPNG ? "PNG" : "GIF";
        // Ground, fills, outline and text come out as drawn, wherever
        // they are.
        for (uint32_t exact : {0xFFFFFFu, 0xC80000u, 0x285ADCu, 0x000000u}) {
            // Counting the comparisons keeps a colour that is absent from the source from passing
            // unnoticed.
            int checked = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    if (SourceRgb(image, x, y) == exact) {
                        ASSERT_EQ(decoded.At(x, y), exact) << name << " at " << x << "," << y;
                        ++checked;
                    }
            EXPECT_GT(checked, 40) << name << " " << std::hex << exact;
        }
        // Every other entry is the mean of the colours it stands for.
        struct Sum {
            double red = 0, green = 0, blue = 0;
            int n = 0;
        };
        std::map<uint32_t, Sum> groups;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t s = SourceRgb(image, x, y);
                // Grouping source pixels by the colour they decode to recovers what a palette
                // entry stands for without reading the palette itself.
                Sum& g = groups[decoded.At(x, y)];
                g.red += s >> 16;
                g.green += (s >> 8) & 0xFF;
                g.blue += s & 0xFF;
                ++g.n;
            }
        EXPECT_GT(groups.size(), 200u) << name << ": the blends keep most of the palette";
        for (const auto& [entry, g] : groups) {
            // Rounding a mean to a whole number moves it by up to 0.5; the extra 0.01 leaves room
            // for floating point error.
            EXPECT_NEAR(g.red / g.n, entry >> 16, 0.51) << name << " entry " << std::hex << entry;
            EXPECT_NEAR(g.green / g.n, (entry >> 8) & 0xFF, 0.51) << name << " entry " << std::hex << entry;
            EXPECT_NEAR(g.blue / g.n, entry & 0xFF, 0.51) << name << " entry " << std::hex << entry;
        }
    }
}

}  // namespace antialiased

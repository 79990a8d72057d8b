// PNG and GIF specifics: transparency by opacity, resolution, the fixed
// GIF layout.
#include "Decoders.h"
#include "TestImage.h"

#include "drawing/image/CImageMemFile.h"
#include "drawing/image/MapImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace korvel;
using namespace korvel::test;

// The transparent colour is one of the picture's blocks.
const uint32_t kTransparentRgb = TestColour(20, 15);

std::vector<uint8_t> Encode(MapImage& image) {
    CImageMemFile memory;
    EXPECT_EQ(image.SaveToMemory(&memory), 1);
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Length());
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char* type) {
    for (const Chunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

TEST(PngOutput, TransparencyFollowsOpacity) {
    struct Case {
        double opacity;
        bool hasTrns;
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
    image.SetTransparentColor(0x00123456);
    image.SetOpacity(0.5);
    Encode(image);
    EXPECT_EQ(GetPixel(image.GetDC(), 0, kTestHeight - 1), ToColorref(TestColour(0, kTestHeight - 1)));
    image.SetFormat(mcGIF);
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
    auto u32 = [&](size_t at) {
        return (phys->data[at] << 24) | (phys->data[at + 1] << 16) | (phys->data[at + 2] << 8) | phys->data[at + 3];
    };
    // 96 dots per inch, in the metre unit viewers turn back into dpi.
    EXPECT_EQ(u32(0), 3780);
    EXPECT_EQ(u32(4), 3780);
    EXPECT_EQ(phys->data[8], 1);
    if (HaveTool("pngcheck")) {
        ToolResult check = RunTool("pngcheck -v " + path);
        EXPECT_NE(check.output.find("96 dpi"), std::string::npos) << check.output;
    }
    EXPECT_EQ(Find(PngChunks(Encode(image)), "pHYs"), nullptr) << "memory output carries none";
    image.SetResolution(-1);
    ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    EXPECT_EQ(Find(PngChunks(ReadFile(path)), "pHYs"), nullptr);
    std::filesystem::remove_all(folder);
}

// Offsets in our GIF: 13-byte header, 768-byte table, then the extension.
constexpr size_t kExtension = 13 + 768;

TEST(GifOutput, FixedLayoutWhateverTheColourCount) {
    MapImage image(24);
    ASSERT_EQ(image.Create(600, 400), 1);
    RECT half{0, 0, 300, 400};
    FillSolidRect(image.GetDC(), &half, 0x0000FF);
    image.SetFormat(mcGIF);
    std::vector<uint8_t> bytes = Encode(image);
    ASSERT_GT(bytes.size(), kExtension + 8 + 10);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), 600);
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 400);
    EXPECT_EQ(bytes[10], 0xF7) << "a 256-entry global table even for two colours";
    EXPECT_EQ(bytes[kExtension], 0x21);
    EXPECT_EQ(bytes[kExtension + 1], 0xF9);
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
    EXPECT_EQ(interlaced[kExtension + 17], 0x47);
}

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
    ASSERT_EQ(image.Create(65536, 1), 1);
    image.SetFormat(mcGIF);
    CImageMemFile memory;
    EXPECT_EQ(image.SaveToMemory(&memory), 0) << "widths are 16-bit fields";
}

}  // namespace

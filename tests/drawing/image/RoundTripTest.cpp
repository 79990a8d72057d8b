// Every writer, to a file and to memory, read back by decoders written
// elsewhere and checked pixel by pixel against what was drawn.
#include "Decoders.h"
#include "TestImage.h"

#include "drawing/image/CImageMemFile.h"
#include "drawing/image/MapImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace korvel;
using namespace korvel::test;

// One writer set-up. The test builds and configures the image from the first three fields; the
// tolerance goes to Near, where 0 asks for an exact match.
struct Case {
    int format;
    int bitsPerPixel;
    int interlaced;
    int tolerance;  // per channel
    const char* name;
};

// JPEG is lossy; the palette formats keep the picture's twelve colours
// exactly (only images of more than 256 colours go through the median cut).
const Case kCases[] = {
    {mcBMP, 24, 0, 0, "bmp24"},         {mcBMP, 32, 0, 0, "bmp32"},         {mcJPEG, 24, 0, 24, "jpeg24"},
    {mcJPEG, 32, 0, 24, "jpeg32"},      {mcPNG, 24, 0, 0, "png24"},         {mcPNG, 32, 0, 0, "png32"},
    {mcPNG, 24, 1, 0, "png-adam7"},     {mcGIF, 24, 0, 0, "gif24"},         {mcGIF, 32, 0, 0, "gif32"},
    {mcGIF, 24, 1, 0, "gif-interlaced"},
};

// JPEG gets its suffix from the default branch. Decode hands the same suffix to GDAL along with
// the bytes.
const char* Extension(int format) {
    switch (format) {
        case mcBMP: return ".bmp";
        case mcPNG: return ".png";
        case mcGIF: return ".gif";
        default: return ".jpg";
    }
}

// BMP and GIF share the default branch and are read by GDAL.
Decoded Decode(int format, const std::vector<uint8_t>& bytes) {
    switch (format) {
        case mcPNG: return DecodePng(bytes);
        case mcJPEG: return DecodeJpeg(bytes);
        default: return DecodeWithGdal(bytes, Extension(format));
    }
}

// Every pixel, except that JPEG is probed away from block edges, where its
// 8 x 8 blocks smear colours.
void ExpectPicture(const Decoded& decoded, const Case& c, const char* where) {
    // A failing ASSERT leaves only this helper, so the calling test still goes on to its next
    // picture.
    ASSERT_TRUE(decoded.Valid()) << c.name << " " << where;
    ASSERT_EQ(decoded.width, kTestWidth);
    ASSERT_EQ(decoded.height, kTestHeight);
    int mismatches = 0;
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x) {
            // What remains is x % 12 from 3 to 8 and y % 11 from 3 to 7, a patch of 6 x 5 pixels
            // inside each colour block. The last column, 11 pixels wide, still holds the whole
            // patch.
            if (c.format == mcJPEG && (x % 12 < 3 || x % 12 > 8 || y % 11 < 3 || y % 11 > 7)) continue;
            // The count rises only when Near fails, because && stops early otherwise. The first
            // five wrong pixels are reported one by one, the rest only through the total below.
            if (!Near(decoded.At(x, y), TestColour(x, y), c.tolerance) && mismatches++ < 5)
                ADD_FAILURE() << c.name << " " << where << " at " << x << "," << y << ": " << std::hex
                              << decoded.At(x, y) << " for " << TestColour(x, y);
        }
    EXPECT_EQ(mismatches, 0) << c.name << " " << where;
}

TEST(ImageRoundTrip, EveryWriterToFileAndMemory) {
    std::string folder = TestFolder("round-trip");
    for (const Case& c : kCases) {
        MapImage image(c.bitsPerPixel);
        ASSERT_TRUE(DrawTestImage(image)) << c.name;
        image.SetFormat(c.format);
        image.SetInterlaced(c.interlaced);
        // The JPEG tolerance of 24 in the table goes with this quality; the djpeg check further
        // down uses 95 and allows only 16.
        image.SetJpegQuality(90);
        std::string path = folder + "/" + c.name + Extension(c.format);
        std::u16string widePath(path.begin(), path.end());
        ASSERT_EQ(image.SaveToFile(widePath), 1) << c.name;
        ExpectPicture(Decode(c.format, ReadFile(path)), c, "file");
        if (c.format == mcBMP) continue;  // memory output of BMP is JPEG, checked elsewhere
        CImageMemFile memory;
        ASSERT_EQ(image.SaveToMemory(&memory), 1) << c.name;
        std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Length());
        ExpectPicture(Decode(c.format, bytes), c, "memory");
    }
    std::filesystem::remove_all(folder);
}

TEST(ImageRoundTrip, OutsideCheckersAcceptTheFiles) {
    std::string folder = TestFolder("checkers");
    struct Check {
        int format;
        const char* tool;
        std::string command;
        const char* expected;
    } checks[] = {
        {mcPNG, "pngcheck", "pngcheck -v ", "No errors detected"},
        {mcGIF, "gifsicle", "gifsicle --info ", "global color table [256]"},
        {mcJPEG, "djpeg", "djpeg -pnm -outfile /dev/null ", ""},
    };
    for (const Check& check : checks) {
        if (!HaveTool(check.tool)) {
            // A missing tool fails the test instead of being skipped, but the remaining tools
            // still run.
            ADD_FAILURE() << check.tool << " is missing: run scripts/setup";
            continue;
        }
        for (int interlaced : {0, 1}) {
            MapImage image(32);
            ASSERT_TRUE(DrawTestImage(image));
            image.SetFormat(check.format);
            image.SetInterlaced(interlaced);
            // The interlace setting is part of the name, giving check0.png and check1.png, so the
            // two runs do not share a file.
            std::string path = folder + "/check" + std::to_string(interlaced) + Extension(check.format);
            ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
            // The commands in the table end in a space, so the path can be appended directly.
            ToolResult result = RunTool(check.command + path);
            EXPECT_EQ(result.status, 0) << result.output;
            EXPECT_NE(result.output.find(check.expected), std::string::npos) << result.output;
        }
    }
    // djpeg as a decoder too: its pixels agree with what was drawn.
    if (HaveTool("djpeg")) {
        MapImage image(24);
        ASSERT_TRUE(DrawTestImage(image));
        // No format is set on this image: the test relies on a new MapImage writing JPEG.
        image.SetJpegQuality(95);
        std::string path = folder + "/djpeg.jpg";
        ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
        ToolResult ppm = RunTool("djpeg -pnm " + path);
        ASSERT_EQ(ppm.status, 0);
        // rfind with position 0 tests for a prefix. The 47 and 33 are spelled out here and must
        // follow kTestWidth and kTestHeight if those change.
        ASSERT_EQ(ppm.output.rfind("P6\n47 33\n255\n", 0), 0u);
        const std::string& data = ppm.output;
        // Counted back from the end: the pixels take 47 * 33 * 3 = 4653 bytes, and the 13-byte
        // header comes before them. Extra output after the pixels would shift every sample.
        size_t start = data.size() - static_cast<size_t>(kTestWidth) * kTestHeight * 3;
        // Visits one pixel near the middle of each block, y = 5, 16, 27 and x = 6, 18, 30, 42,
        // away from the smeared edges.
        for (int y = 5; y < kTestHeight; y += 11)
            for (int x = 6; x < kTestWidth; x += 12) {
                size_t at = start + (static_cast<size_t>(y) * kTestWidth + x) * 3;
                // char may be signed, and without the casts a byte above 127 would be
                // sign-extended and overwrite the higher channels.
                uint32_t rgb = (static_cast<uint8_t>(data[at]) << 16) | (static_cast<uint8_t>(data[at + 1]) << 8) |
                               static_cast<uint8_t>(data[at + 2]);
                EXPECT_TRUE(Near(rgb, TestColour(x, y), 16)) << x << "," << y;
            }
    }
    std::filesystem::remove_all(folder);
}

TEST(ImageRoundTrip, BmpFileLayout) {
    std::string folder = TestFolder("bmp");
    MapImage image(32);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcBMP);
    std::string path = folder + "/layout.bmp";
    ASSERT_EQ(image.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    std::vector<uint8_t> bytes = ReadFile(path);
    auto u32 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24); };
    // BMP rows are padded to a multiple of four bytes: 47 * 3 = 141 becomes 144. The whole file is
    // then 54 + 144 * 33 = 4806 bytes.
    const uint32_t rowBytes = (kTestWidth * 3 + 3) / 4 * 4;  // 144
    ASSERT_EQ(bytes.size(), 54 + rowBytes * kTestHeight);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(2), bytes.size()) << "file size";
    // The 14-byte file header and the 40-byte info header, with no colour table between them and
    // the pixels.
    EXPECT_EQ(u32(10), 54u) << "pixel offset";
    EXPECT_EQ(u32(14), 40u) << "info header";
    EXPECT_EQ(bytes[28], 24) << "a 32-bit image is written with 24 bits";
    EXPECT_EQ(u32(34), rowBytes * kTestHeight) << "image size";
    // The first stored row is the bottom one.
    uint32_t bottomLeft = (bytes[54 + 2] << 16) | (bytes[54 + 1] << 8) | bytes[54];
    // The pixel bytes are blue, green, red, so 0xBCF60C is stored as 0x0C, 0xF6, 0xBC.
    EXPECT_EQ(bottomLeft, TestColour(0, kTestHeight - 1));
    std::filesystem::remove_all(folder);
}

// Noise of a couple of hundred colours fills the GIF coder's string table
// again and again, so the stream is full of clear codes and 12-bit codes.
// GDAL's GIF reader must see exactly the palette picture libpng sees in the
// PNG of the same image, both formats sharing one palette reduction.
TEST(ImageRoundTrip, NoisyGifDecodesElsewhereAsItsPng) {
    MapImage image(24);
    ASSERT_TRUE(image.Create(320, 240));
    ImagePixels pixels = image.GetPixels();
    // A fixed seed makes the noise the same on every run, and the standard prescribes the
    // generator's sequence, so a failure can be reproduced elsewhere.
    std::mt19937 random(1234);
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* row = pixels.RowFromTop(y);
        for (int x = 0; x < pixels.width; ++x) {
            // Splits into 8 blues, 5 greens and 5 reds, 200 distinct colours, fewer than a palette
            // holds. For example 123 gives blue 3 * 36 = 108, green 15 % 5 = 0 and red 3 * 60 =
            // 180. The largest product is 252, so the casts lose nothing.
            unsigned pick = random() % 200;
            row[x * 3] = static_cast<uint8_t>((pick % 8) * 36);
            row[x * 3 + 1] = static_cast<uint8_t>((pick / 8 % 5) * 60);
            row[x * 3 + 2] = static_cast<uint8_t>((pick / 40) * 60);
        }
    }
    for (int interlaced : {0, 1}) {
        image.SetInterlaced(interlaced);
        image.SetFormat(mcPNG);
        CImageMemFile png;
        ASSERT_EQ(image.SaveToMemory(&png), 1);
        image.SetFormat(mcGIF);
        CImageMemFile gif;
        ASSERT_EQ(image.SaveToMemory(&gif), 1);
        Decoded fromPng = DecodePng(std::vector<uint8_t>(png.Data(), png.Data() + png.Length()));
        Decoded fromGif = DecodeWithGdal(std::vector<uint8_t>(gif.Data(), gif.Data() + gif.Length()), ".gif");
        ASSERT_TRUE(fromPng.Valid());
        ASSERT_TRUE(fromGif.Valid()) << interlaced;
        ASSERT_EQ(fromGif.width, 320);
        ASSERT_EQ(fromGif.height, 240);
        // No tolerance here: all 76,800 pixels must agree, since any difference would come from
        // the coding and not from the palette.
        EXPECT_TRUE(fromGif.rgb == fromPng.rgb) << "interlaced " << interlaced;
        // And the palette picture is close to what was drawn.
        int far = 0;
        // Steps of 7 and 5 sample 35 rows of 64 pixels, enough to notice a wrong palette that both
        // formats share and the comparison above cannot see.
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 320; x += 5) {
                const uint8_t* p = pixels.RowFromTop(y) + x * 3;
                uint32_t drawn = (p[2] << 16) | (p[1] << 8) | p[0];
                far += Near(fromGif.At(x, y), drawn, 40) ? 0 : 1;
            }
        EXPECT_EQ(far, 0);
    }
}

}  // namespace

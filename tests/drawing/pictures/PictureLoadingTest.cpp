// Picture files as the markers and fills load them: GIF through our own
// decoder, PNG, JPEG and BMP, each checked against ImageMagick's reading of
// the same file.
#include "PictureOracle.h"

#include "drawing/pictures/CDIB.h"
#include "drawing/pictures/GifDecoder.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace korvel;
using testsupport::DibRgb;
using testsupport::Differences;
using testsupport::ImageMagickRgb;

// Picture files become packed DIBs, through CDIB in Load or straight from DecodeGif, and are
// compared pixel by pixel as 0xRRGGBB values. Make generates input files with ImageMagick in a
// test's own temporary folder, while other inputs come from the fuzzing corpus, the Debian icons
// or bytes assembled here. DibRgb and ImageMagickRgb bring both readings to the same form, and
// Differences counts the pixels that disagree. The hand-built GIFs carry their expected pixels
// with them and need no ImageMagick.
const std::filesystem::path kCorpus = std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/drawing/pictures/fuzz/corpus";

// Gives an empty path when the variable is unset or empty or the folder is not there; the callers
// decide whether that fails the test.
std::filesystem::path DebianIcons() {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    if (!root || !*root) return {};
    std::filesystem::path folder = std::filesystem::path(root) / "idle-python3.11";
    return std::filesystem::exists(folder) ? folder : std::filesystem::path();
}

// A file that does not open gives an empty DIB, which the tests check before reading pixels or, in
// a comparison, see as a picture of another size, for which Differences returns -1.
PackedDib Load(const std::filesystem::path& path) {
    CDIB picture;
    if (!picture.Open(FromUtf8(path.string()))) return {};
    return picture.GetDib();
}

// Runs ImageMagick in the folder; false when it failed.
bool Make(const testsupport::TempFolder& folder, const std::string& arguments) {
    // The arguments reach the shell as they are, so callers quote colours and draw commands
    // themselves. File names in them are relative to the folder because of the cd.
    return std::system(("cd '" + folder.Path().string() + "' && convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

TEST(GifDecoder, DecodesDebianAndGeneratedGifsAsImageMagickDoes) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    std::vector<std::filesystem::path> files;
    for (const char* name : {"gif-2-colours.gif", "gif-4-colours.gif", "gif-16-colours.gif", "gif-256-colours.gif",
                             "gif-interlaced.gif", "gif-transparent.gif", "gif-87a.gif"})
        files.push_back(kCorpus / name);
    if (std::filesystem::path icons = DebianIcons(); !icons.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(icons))
            if (entry.path().extension() == ".gif") files.push_back(entry.path());
    } else {
        // Missing icons fail the test but do not end it, so the corpus files collected above are
        // still compared.
        ADD_FAILURE() << "the Debian icons are missing: run scripts/fetch-test-data";
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        PackedDib dib = Load(file);
        ASSERT_FALSE(dib.empty());
        testsupport::Rgb ours = DibRgb(dib);
        testsupport::Rgb theirs = ImageMagickRgb(file.string());
        // Two empty pictures would count as equal with 0 differences, so a failed reading by
        // ImageMagick has to stop here.
        ASSERT_GT(theirs.width, 0);
        EXPECT_EQ(Differences(ours, theirs, 0), 0);
    }
}

// A DIB of this kind has 1, 4 or 8 bits per pixel, so a GIF table of 4 colours is widened to 4
// bits and 16 entries.
TEST(GifDecoder, ColourTableSizeChoosesTheDepth) {
    struct Case {
        const char* file;
        int bitCount;
        uint32_t colours;
    } cases[] = {
        {"gif-2-colours.gif", 1, 2},    {"gif-4-colours.gif", 4, 16},   {"gif-87a.gif", 4, 16},
        {"gif-16-colours.gif", 4, 16},  {"gif-256-colours.gif", 8, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PackedDib dib = Load(kCorpus / c.file);
        ASSERT_FALSE(dib.empty());
        EXPECT_EQ(DibBitCount(dib), c.bitCount);
        EXPECT_EQ(DibNumColors(dib), c.colours);
        // Table entries take four bytes each, so 16 colours make 64 bytes.
        EXPECT_EQ(PaletteSize(dib), c.colours * 4);
    }
}

TEST(GifDecoder, SortFlagKeepsTheTableSize) {
    testsupport::TempFolder folder;
    std::ifstream in(kCorpus / "gif-16-colours.gif", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Byte 10 follows the 6-byte signature and the 4 bytes of width and height. Its low three bits
    // give the table size and bit 3 is the sort flag; a decoder that took bit 3 as part of the
    // size would misplace everything after the table.
    bytes[10] = static_cast<char>(bytes[10] | 0x08);
    folder.Write("sorted.gif", bytes);
    PackedDib sorted = Load(folder.Path() / "sorted.gif");
    PackedDib plain = Load(kCorpus / "gif-16-colours.gif");
    ASSERT_FALSE(sorted.empty());
    // Compares the whole blocks, header and colour table included, not just the visible pixels.
    EXPECT_EQ(sorted, plain);
}

TEST(GifDecoder, RefusesWhatIsNoCompleteImage) {
    struct Case {
        // The explicit length of 20 keeps the embedded zero bytes: 6 of signature, 7 of screen
        // descriptor, 6 for two colours and 1 that begins the next block.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "empty"},
        {"GIF89", "cut in the signature"},
        {std::string("GIF8Xa\2\0\2\0\x80\0\0\0\0\0\xff\xff\xff;", 20), "the version is not two digits"},
        {std::string("GIF89a\2\0\2\0\x80\0\0\0\0\0\xff\xff\xff;", 20), "the trailer comes first"},
        {std::string("GIF89a\2\0\2\0\x80\0\0\0\0\0\xff\xff\xff\x99", 20), "an unknown block"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(DecodeGif(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()).empty()) << c.reason;
}

// A GIF of one 4 x 2 image with a global table of 2 or 4 colours (black,
// red, green, blue), the screen's background index, the blocks before the
// image and the image's LZW data (minimum code size 2) in sub-blocks.
std::string SmallGif(int tableColours, int background, const std::string& before, const std::string& data) {
    // The length is given because of the zero bytes; width 4 and height 2 follow the signature,
    // low byte first.
    std::string gif("GIF89a\4\0\2\0", 10);
    // The top bit announces a global table and the low three bits n mean 2 to the power n + 1
    // entries, so 0 stands for 2 colours and 1 for 4.
    gif += static_cast<char>(0x80 | (tableColours == 2 ? 0 : 1));
    gif += static_cast<char>(background);
    gif += '\0';
    // Only the first tableColours * 3 bytes are taken, so the table of 2 holds just black and red.
    gif += std::string("\0\0\0\xff\0\0\0\xff\0\0\0\xff", static_cast<size_t>(tableColours) * 3);
    gif += before;
    // Image separator, position 0, 0, size 4 x 2, then a zero flag byte for no local table and no
    // interlacing, and last the minimum code size.
    gif += std::string(",\0\0\0\0\4\0\2\0\0\2", 11);
    gif += data;
    return gif + ";";
}

// Graphic control extension: flags, then the transparent index.
std::string GraphicControl(int flags, int index) {
    // Introducer, label and block length 4 come first, then the flags, two bytes of delay, the
    // index and the block terminator. Bit 0 of the flags says whether the index counts.
    return std::string("!\xf9\4", 3) + static_cast<char>(flags) + std::string("\0\0", 2) + static_cast<char>(index) +
           std::string(1, '\0');
}

// Codes are packed from the low bit up. The bytes 0xCC 0x0A form 0x0ACC, whose groups of three
// bits from the bottom are 4, 1, 3 and 5: clear, red, blue, end.
TEST(GifDecoder, EndCodeEndsTheImageWithTheRestAsBackground) {
    // Codes of 3 bits: clear 4, end 5. "clear 1 3 end": two pixels, then
    // the end code before the other six.
    const std::string twoPixels("\2\xcc\x0a\0", 4);
    // "clear 0 end".
    const std::string onePixel("\2\x44\x01\0", 4);
    // "clear end".
    const std::string none("\1\x2c\0", 3);
    constexpr uint32_t K = 0x000000, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
    // The cases fix which colour fills the rest: a transparent index whose flag is set wins over
    // the screen's background (3, blue, over 2, green), and without the flag the background stays
    // in force.
    struct Case {
        const char* what;
        std::string gif;
        std::vector<uint32_t> pixels;  // rows from the top
    } cases[] = {
        {"the screen's background", SmallGif(4, 2, "", twoPixels), {R, B, G, G, G, G, G, G}},
        {"the transparent index", SmallGif(4, 2, GraphicControl(1, 3), twoPixels), {R, B, B, B, B, B, B, B}},
        {"an index without the transparency flag", SmallGif(4, 2, GraphicControl(0, 3), twoPixels),
         {R, B, G, G, G, G, G, G}},
        {"no pixel at all", SmallGif(4, 0, "", none), {K, K, K, K, K, K, K, K}},
        {"a 1-bit image over a set background", SmallGif(2, 1, "", onePixel), {K, R, R, R, R, R, R, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedDib dib = DecodeGif(reinterpret_cast<const uint8_t*>(c.gif.data()), c.gif.size());
        ASSERT_FALSE(dib.empty());
        EXPECT_EQ(DibRgb(dib).pixels, c.pixels);
    }
    // Data that stops without its end code is still no picture.
    const std::string cut = SmallGif(4, 2, "", std::string("\1\x0c\0", 3));
    // 0x0C holds clear and the code for red, and the two bits left over are too few for another
    // code before the data ends.
    EXPECT_TRUE(DecodeGif(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()).empty());
}

TEST(PngReader, ExpandsAndCompositesAsImageMagickDoes) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    struct Case {
        const char* file;
        const char* make;
        // The files with alpha are written without a background chunk, so our reader's white has
        // to match flattening over white. Where alpha is no part of the case it is switched off.
        const char* flatten;  // ImageMagick options that give the pixels we expect
        // One step per channel is allowed where 16-bit samples are reduced or alpha is blended, as
        // both involve rounding; the others must match exactly.
        int tolerance;
    } cases[] = {
        {"rgb.png", "rose: PNG24:rgb.png", "-alpha off", 0},
        {"grey.png", "rose: -colorspace Gray -depth 8 PNG8:grey.png", "-alpha off", 0},
        {"grey4.png", "rose: -colorspace Gray -depth 4 grey4.png", "-alpha off", 0},
        {"palette.png", "rose: -colors 16 PNG8:palette.png", "-alpha off", 0},
        {"rgb16.png", "rose: -depth 16 PNG48:rgb16.png", "-alpha off", 1},
        {"alpha.png",
         "-size 20x10 xc:none -fill 'rgba(200,30,10,1)' -draw 'rectangle 0,0 9,9' "
         "-fill 'rgba(0,0,255,0.5)' -draw 'rectangle 10,0 14,9' -define png:exclude-chunk=bKGD PNG32:alpha.png",
         "-background white -flatten", 1},
        {"alpha16.png",
         "-size 20x10 xc:none -fill 'rgba(200,30,10,1)' -draw 'rectangle 0,0 9,9' -depth 16 "
         "-define png:exclude-chunk=bKGD PNG64:alpha16.png",
         "-background white -flatten", 1},
        {"grey-alpha.png",
         "-size 20x10 xc:none -fill 'graya(40%,1)' -draw 'rectangle 0,0 9,9' -define png:exclude-chunk=bKGD "
         "-type GrayscaleAlpha grey-alpha.png",
         "-background white -flatten", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Make(folder, c.make));
        const std::string path = (folder.Path() / c.file).string();
        PackedDib dib = Load(path);
        ASSERT_FALSE(dib.empty());
        // Grey, palette and 16-bit files are all expected as 24-bit DIBs without a colour table.
        EXPECT_EQ(DibBitCount(dib), 24);
        EXPECT_EQ(DibNumColors(dib), 0u);
        EXPECT_EQ(Differences(DibRgb(dib), ImageMagickRgb(path, c.flatten), c.tolerance), 0);
    }
    if (std::filesystem::path icons = DebianIcons(); !icons.empty()) {
        for (const char* name : {"idle_16.png", "idle_32.png", "idle_256.png"}) {
            SCOPED_TRACE(name);
            const std::string path = (icons / name).string();
            EXPECT_EQ(Differences(DibRgb(Load(path)), ImageMagickRgb(path, "-background white -flatten"), 1), 0);
        }
    } else if (testsupport::TestDataRequired()) {
        ADD_FAILURE() << "the Debian icons are missing: run scripts/fetch-test-data";
    }
}

TEST(PngReader, TransparencyShowsTheBackgroundChunkOrWhite) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    // The picture is transparent throughout, so its pixels show nothing but the background that
    // the reader chose.
    ASSERT_TRUE(Make(folder, "-size 4x2 xc:none -define png:exclude-chunk=bKGD PNG32:plain.png"));
    ASSERT_TRUE(Make(folder, "-size 4x2 xc:none -background '#0080ff' -define png:include-chunk=bKGD PNG32:bkgd.png"));
    testsupport::Rgb plain = DibRgb(Load(folder.Path() / "plain.png"));
    testsupport::Rgb withBackground = DibRgb(Load(folder.Path() / "bkgd.png"));
    // At does not check its indexes, so the width is confirmed before a pixel is read.
    ASSERT_EQ(plain.width, 4);
    ASSERT_EQ(withBackground.width, 4);
    EXPECT_EQ(plain.At(2, 1), 0xFFFFFFu);
    EXPECT_EQ(withBackground.At(2, 1), 0x0080FFu);
}

TEST(JpegReader, DecodesColourAndGreyAsImageMagickDoes) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    ASSERT_TRUE(Make(folder, "rose: -quality 90 colour.jpg"));
    // The upper-case extension also has to lead to the JPEG reader.
    ASSERT_TRUE(Make(folder, "rose: -colorspace Gray -quality 90 grey.JPEG"));
    ASSERT_TRUE(Make(folder, "rose: -colorspace CMYK -quality 95 cmyk.jpg"));
    for (const char* name : {"colour.jpg", "grey.JPEG"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.Path() / name).string();
        PackedDib dib = Load(path);
        ASSERT_FALSE(dib.empty());
        EXPECT_EQ(DibBitCount(dib), 24);
        EXPECT_EQ(Differences(DibRgb(dib), ImageMagickRgb(path), 1), 0);
    }
    // CMYK as Adobe writes it is converted, within rounding.
    const std::string cmyk = (folder.Path() / "cmyk.jpg").string();
    // The sample picture is 70 x 46, so 3220 / 100 allows fewer than 32 pixels to be more than 3
    // steps off in a channel.
    EXPECT_LT(Differences(DibRgb(Load(cmyk)), ImageMagickRgb(cmyk, "-colorspace sRGB"), 3), 70 * 46 / 100);
}

TEST(CDIB, ChoosesTheReaderByExtension) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    ASSERT_TRUE(Make(folder, "rose: photo.jpg"));
    // The same bytes go under each name, so differing results can come only from the extension.
    std::filesystem::copy_file(folder.Path() / "photo.jpg", folder.Path() / "photo.JpEg");
    std::filesystem::copy_file(folder.Path() / "photo.jpg", folder.Path() / "photo.jpe");
    std::filesystem::copy_file(folder.Path() / "photo.jpg", folder.Path() / "photo.gif");
    CDIB picture;
    EXPECT_TRUE(picture.Open(folder.Wide("photo.JpEg")));
    EXPECT_EQ(picture.GetSize().cx, 70);
    EXPECT_FALSE(picture.Open(folder.Wide("photo.jpe"))) << ".jpe is read as a BMP file";
    // The object still held the picture from the successful Open above; a failed Open must drop it
    // rather than leave the old one in place.
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_TRUE(picture.GetDib().empty());
    EXPECT_FALSE(picture.Open(folder.Wide("photo.gif"))) << "a JPEG named .gif goes to the GIF decoder";
    EXPECT_FALSE(picture.Open(folder.Wide("missing.png")));
}

TEST(BmpReader, ReadsEveryHeaderKindAsImageMagickDoes) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    struct Case {
        const char* file;
        const char* make;
        // The depth must survive loading: palette files keep 1, 4 or 8 bits and are not expanded
        // to 24 as PNG and JPEG are.
        int bitCount;
    } cases[] = {
        {"info24.bmp", "rose: -type TrueColor BMP3:info24.bmp", 24},
        {"info8.bmp", "rose: -colors 50 -type Palette -compress None BMP3:info8.bmp", 8},
        {"info1.bmp", "rose: -monochrome -type Bilevel BMP3:info1.bmp", 1},
        {"core.bmp", "rose: -colors 16 -type Palette -compress None BMP2:core.bmp", 4},
        {"v5.bmp", "rose: -type TrueColor BMP:v5.bmp", 24},
        {"v5alpha.bmp", "rose: -alpha set -type TrueColorAlpha BMP:v5alpha.bmp", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Make(folder, c.make));
        const std::string path = (folder.Path() / c.file).string();
        PackedDib dib = Load(path);
        ASSERT_FALSE(dib.empty());
        EXPECT_EQ(DibBitCount(dib), c.bitCount);
        EXPECT_EQ(DibWidth(dib), 70);
        // ImageMagickRgb switches alpha off by default, so for the 32-bit file only the colour
        // channels are compared.
        EXPECT_EQ(Differences(DibRgb(dib), ImageMagickRgb(path), 0), 0);
    }
}

TEST(BmpReader, RefusesBadSignatureAndShortFiles) {
    if (!testsupport::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::TempFolder folder;
    ASSERT_TRUE(Make(folder, "rose: -type TrueColor BMP3:good.bmp"));
    std::ifstream in(folder.Path() / "good.bmp", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string wrong = good;
    wrong[0] = 'X';
    folder.Write("wrong-signature.bmp", wrong);
    // The headers stay whole here and only the last 10 bytes of pixel data are gone, so the
    // refusal must come from checking the size of the rows.
    folder.Write("short-rows.bmp", good.substr(0, good.size() - 10));
    // 30 bytes cover the 14-byte file header and only 16 of the 40 bytes of the info header.
    folder.Write("short-header.bmp", good.substr(0, 30));
    for (const char* name : {"wrong-signature.bmp", "short-rows.bmp", "short-header.bmp"}) {
        // A new object for each file, so no result depends on the one before.
        CDIB picture;
        EXPECT_FALSE(picture.Open(folder.Wide(name))) << name;
    }
}

}  // namespace

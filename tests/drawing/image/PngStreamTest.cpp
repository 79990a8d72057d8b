// The PNG image data stream, compressed in one piece and as written (the
// way of images too large for one piece): images larger than one IDAT
// chunk, pixels whose unused fourth byte varies inside runs of one colour,
// and sinks that fail part way through.
#include "Decoders.h"

#include "drawing/image/CImageMemFile.h"
#include "drawing/image/ColorQuantizer.h"
#include "drawing/image/MapImage.h"
#include "drawing/image/PngWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace korvel;
using namespace korvel::test;

// Fills the image with runs of one to four pixels of 200 colours, in a
// fixed pseudo-random order, and garbage in the fourth byte of 32-bit
// pixels. Answers 0xRRGGBB per pixel, rows from the top.
std::vector<uint32_t> FillWithShortRuns(MapImage& image) {
    std::mt19937 random(28);
    std::vector<uint32_t> palette(200);
    for (uint32_t& c : palette) c = random() & 0xFFFFFF;
    const ImagePixels pixels = image.GetPixels();
    const int step = pixels.BytesPerPixel();
    std::vector<uint32_t> expected;
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* row = pixels.RowFromTop(y);
        for (int x = 0; x < pixels.width;) {
            const uint32_t colour = palette[random() % palette.size()];
            for (int run = 1 + static_cast<int>(random() % 4); run > 0 && x < pixels.width; --run, ++x) {
                uint8_t* p = row + x * step;
                p[0] = static_cast<uint8_t>(colour);
                p[1] = static_cast<uint8_t>(colour >> 8);
                p[2] = static_cast<uint8_t>(colour >> 16);
                if (step == 4) p[3] = static_cast<uint8_t>(random());
                expected.push_back(colour);
            }
        }
    }
    return expected;
}

class FailingSink : public IWriteImageData {
public:
    explicit FailingSink(size_t accepted) : m_left(accepted) {}
    bool Write(const void*, uint32_t count) override {
        if (count > m_left) return false;
        m_left -= count;
        return true;
    }
    int Flush() override { return 1; }

private:
    size_t m_left;
};

TEST(PngStream, ImagesOfManyChunksDecodeExactly) {
    struct Case {
        int bitsPerPixel;
        int width;
        int height;
        const char* why;
    };
    const Case cases[] = {
        {32, 641, 300, "odd width: runs end on the last, unpaired pixel"},
        {24, 641, 300, "three-byte pixels"},
        {32, 1, 1, "a single pixel"},
        {32, 3000, 2, "rows longer than a chunk"},
    };
    for (const Case& c : cases)
        for (size_t wholeImageBytes : {kPngWholeImageBytes, size_t{0}}) {
            const char* way = wholeImageBytes ? "in one piece" : "as written";
            MapImage image(c.bitsPerPixel);
            ASSERT_TRUE(image.Create(c.width, c.height)) << c.why << ", " << way;
            const std::vector<uint32_t> expected = FillWithShortRuns(image);
            ImagePixels pixels = image.GetPixels();
            PaletteEncoderState state;
            CImageMemFile memory;
            ASSERT_EQ(WritePng(pixels, state, false, false, &memory, wholeImageBytes), 1) << c.why << ", " << way;
            const std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Length());

            const std::vector<Chunk> chunks = PngChunks(bytes);
            ASSERT_GE(chunks.size(), 4u) << c.why << ", " << way;
            EXPECT_EQ(chunks.back().type, "IEND") << c.why << ", " << way;
            EXPECT_TRUE(chunks.back().data.empty()) << c.why << ", " << way;
            // The image data chunks follow one another, none empty.
            size_t first = 0, last = 0, count = 0;
            for (size_t i = 0; i < chunks.size(); ++i) {
                if (chunks[i].type != "IDAT") continue;
                if (!count) first = i;
                last = i;
                ++count;
                EXPECT_FALSE(chunks[i].data.empty()) << c.why << ", " << way;
            }
            EXPECT_EQ(last - first + 1, count) << c.why << ", " << way;
            if (c.width * c.height > 100000) {
                EXPECT_GT(count, 1u) << c.why << ", " << way;
            }

            const Decoded decoded = DecodePng(bytes);
            ASSERT_TRUE(decoded.Valid()) << c.why << ", " << way;
            ASSERT_EQ(decoded.rgb.size(), expected.size()) << c.why << ", " << way;
            int mismatches = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                if (decoded.rgb[i] != expected[i] && mismatches++ < 5)
                    ADD_FAILURE() << c.why << ", " << way << ": pixel " << i << " is " << std::hex << decoded.rgb[i]
                                  << " for " << expected[i];
            EXPECT_EQ(mismatches, 0) << c.why << ", " << way;
        }
}

TEST(PngStream, AFailingSinkFailsTheWriteAtAnyPoint) {
    MapImage image(32);
    ASSERT_TRUE(image.Create(641, 300));
    FillWithShortRuns(image);
    ImagePixels pixels = image.GetPixels();
    for (size_t wholeImageBytes : {kPngWholeImageBytes, size_t{0}}) {
        const char* way = wholeImageBytes ? "in one piece" : "as written";
        PaletteEncoderState state;
        CImageMemFile whole;
        ASSERT_EQ(WritePng(pixels, state, false, false, &whole, wholeImageBytes), 1) << way;
        // Refused at the signature, inside the palette, inside the first
        // IDAT, many chunks later, and only the final IEND.
        const size_t cut[] = {0, 100, 2000, whole.Length() / 2, whole.Length() - 1};
        for (size_t accepted : cut) {
            FailingSink sink(accepted);
            EXPECT_EQ(WritePng(pixels, state, false, false, &sink, wholeImageBytes), 0)
                << way << ", accepting " << accepted << " bytes";
        }
        FailingSink enough(whole.Length());
        EXPECT_EQ(WritePng(pixels, state, false, false, &enough, wholeImageBytes), 1) << way;
    }
}

// A colour that first shows up just before the colour count outgrows the
// counting table, and then comes back after every run of a new colour for
// the rest of the row: it is counted in full and stays exact, not mixed
// into the median cut's blends.
TEST(PngStream, AColourBetweenThousandsOfNewOnesStaysExact) {
    constexpr int kWidth = 250, kHeight = 64;  // the table grows in the middle of a row
    constexpr uint32_t kGround = 0x3366CC;  // blue, green, red bytes 0xCC, 0x66, 0x33
    std::vector<uint8_t> bits(kWidth * 4 * kHeight);
    uint32_t fresh = 0x010203;
    int run = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; x += 2, ++run) {
            // 2,047 new colours, then the ground colour every other run
            // to the end of the row, where the counting forgets its slots.
            const bool ground = run >= 2047 && run < 17 * kWidth / 2 && (run - 2047) % 2 == 0;
            const uint32_t colour = ground ? kGround : (fresh += 0x0A0B07) & 0xFFFFFF;
            for (int i = 0; i < 2; ++i) {
                uint8_t* p = bits.data() + (row * kWidth + x + i) * 4;
                p[0] = static_cast<uint8_t>(colour);
                p[1] = static_cast<uint8_t>(colour >> 8);
                p[2] = static_cast<uint8_t>(colour >> 16);
                p[3] = static_cast<uint8_t>(x);
            }
        }
    ImagePixels pixels;
    pixels.bits = bits.data();
    pixels.width = kWidth;
    pixels.height = kHeight;
    pixels.bitsPerPixel = 32;
    PaletteImage image;
    ASSERT_TRUE(QuantizeImage(pixels, &image));
    int exact = 0, ground = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = bits.data() + (row * kWidth + x) * 4;
            if (((uint32_t{p[0]}) | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16)) != kGround) continue;
            ++ground;
            const uint8_t* entry = image.palette[image.StoredRow(row)[x]];
            if (entry[0] == 0x33 && entry[1] == 0x66 && entry[2] == 0xCC) ++exact;
        }
    EXPECT_EQ(ground, (17 * kWidth / 2 - 2047 + 1) / 2 * 2);  // runs of two pixels
    EXPECT_EQ(exact, ground);
}

}  // namespace

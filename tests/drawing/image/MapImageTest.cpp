// The map image: creation, options, failures, memory output.
#include "Decoders.h"
#include "TestImage.h"

#include "drawing/image/CByteBuffer.h"
#include "drawing/image/CImageMemFile.h"
#include "drawing/image/MapImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace korvel;
using namespace korvel::test;

// Encodes the image in its current format and copies the bytes out before the memory file goes
// away. A failed save gives an empty vector, which the tests use as the sign of failure.
std::vector<uint8_t> Memory(MapImage& image) {
    CImageMemFile memory;
    if (!image.SaveToMemory(&memory)) return {};
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Length());
}

TEST(MapImage, CreateMakesAWhiteBottomUpSection) {
    for (int bits : {24, 32}) {
        MapImage image(bits);
        EXPECT_EQ(image.GetDC(), nullptr);
        ASSERT_EQ(image.Create(5, 3), 1);
        EXPECT_NE(image.GetDC(), nullptr);
        const BITMAPINFOHEADER& header = image.GetDib().GetHeader();
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biHeight, 3) << "positive: bottom-up";
        EXPECT_EQ(header.biBitCount, bits);
        ImagePixels pixels = image.GetPixels();
        // Just the three colour bytes are compared; in the 32-bit case the fourth byte of a pixel
        // is left unchecked.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels.RowFromTop(y)[x * (bits / 8) + c], 255);
        // 0x0000FF is pure red as a COLORREF. Pixels are stored blue, green, red, so it shows up
        // in byte 2 while byte 0 drops to 0. The pixel view was taken before this call, so the
        // test also needs it to see later drawing.
        SetPixel(image.GetDC(), 0, 0, 0x0000FF);
        EXPECT_EQ(pixels.StoredRow(2)[2], 255) << "the top row is stored last";
        EXPECT_EQ(pixels.StoredRow(2)[0], 0);
    }
}

TEST(MapImage, BadSizeKeepsThePreviousImage) {
    MapImage image(24);
    ASSERT_EQ(image.Create(8, 6), 1);
    // The handle is kept to prove that a refused size is turned down before the old image is given
    // up. The pixel at 7, 5 is the last one of the 8 x 6 image.
    HDC dc = image.GetDC();
    EXPECT_EQ(image.Create(0, 10), 0);
    EXPECT_EQ(image.Create(10, -1), 0);
    EXPECT_EQ(image.GetDC(), dc);
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(GetPixel(dc, 7, 5), 0xFFFFFFu);
}

TEST(MapImage, ClearRestoresTheBackgroundColour) {
    MapImage image(24);
    ASSERT_EQ(image.Create(4, 4), 1);
    // A background colour unlike the clear colour is set first, so that a change left behind by
    // Clear would show.
    SetBkColor(image.GetDC(), 0x010203);
    image.Clear(0x00FF00);
    EXPECT_EQ(GetPixel(image.GetDC(), 3, 3), 0x00FF00u);
    EXPECT_EQ(GetBkColor(image.GetDC()), 0x010203u);
    MapImage empty(24);
    empty.Clear(0);  // no device context: nothing happens
}

TEST(MapImage, AlphaBlendToAnotherDc) {
    MapImage top(24), bottom(24);
    ASSERT_EQ(top.Create(2, 2), 1);
    ASSERT_EQ(bottom.Create(4, 4), 1);
    top.Clear(RGB(0, 0, 200));
    bottom.Clear(RGB(200, 0, 0));
    top.AlphaBlendTo(bottom.GetDC(), 0, 0, 4, 4, 128);
    // At alpha 128 both 200 * 128 / 255 and 200 * 127 / 255 round to 100. The pixel at 3, 3 lies
    // outside the 2 x 2 source's own size, so it also shows that the source was stretched to 4 x
    // 4.
    EXPECT_EQ(GetPixel(bottom.GetDC(), 3, 3), RGB(100, 0, 100));
}

TEST(MapImage, JpegQualityOutsideItsRangeMeans85) {
    MapImage image(24);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcJPEG);
    image.SetJpegQuality(85);
    std::vector<uint8_t> reference = Memory(image);
    ASSERT_FALSE(reference.empty());
    for (int quality : {0, 101, -5}) {
        image.SetJpegQuality(quality);
        EXPECT_EQ(Memory(image), reference) << "quality " << quality;
    }
    // This is the control: if the quality were ignored altogether, the loop above would pass as
    // well.
    image.SetJpegQuality(30);
    EXPECT_NE(Memory(image), reference);
}

TEST(MapImage, JpegDensityFromTheResolution) {
    MapImage image(32);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetResolution(150);
    std::vector<uint8_t> bytes = Memory(image);
    // JFIF APP0 after the SOI: units at 13, densities at 14 and 16.
    ASSERT_GT(bytes.size(), 20u);
    // The SOI marker, the APP0 marker and the segment length take two bytes each, which puts the
    // identifier at 6.
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    EXPECT_EQ(bytes[13], 1) << "dots per inch";
    // Densities are stored high byte first, so 150 is the bytes 0 and 150.
    EXPECT_EQ((bytes[14] << 8) | bytes[15], 150);
    EXPECT_EQ((bytes[16] << 8) | bytes[17], 150);
}

TEST(MapImage, FormatZeroInMemoryIsJpeg) {
    MapImage image(24);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcBMP);
    std::vector<uint8_t> bytes = Memory(image);
    ASSERT_GE(bytes.size(), 2u);
    // 0xFF 0xD8 is the marker that opens a JPEG stream, so asking for mcBMP in memory did not give
    // a bitmap.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    image.SetFormat(4);
    EXPECT_TRUE(Memory(image).empty()) << "unknown formats answer 0";
}

TEST(MapImage, FailuresLeaveNoFile) {
    std::string folder = TestFolder("failures");
    for (int format : {mcBMP, mcJPEG, mcPNG, mcGIF}) {
        MapImage image(24);
        ASSERT_TRUE(DrawTestImage(image));
        image.SetFormat(format);
        std::string missing = folder + "/no/such/folder/x.img";
        EXPECT_EQ(image.SaveToFile(std::u16string(missing.begin(), missing.end())), 0);
        // This image never had Create called, so there is nothing to encode and the path must not
        // come into being.
        MapImage none(24);
        none.SetFormat(format);
        std::string path = folder + "/empty.img";
        EXPECT_EQ(none.SaveToFile(std::u16string(path.begin(), path.end())), 0) << "no device context";
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // GIF cannot hold the size: nothing is left of the attempt, and a file
    // already there under the name keeps its bytes.
    MapImage wide(24);
    // GIF stores its width in 16 bits, at most 65535, so 70000 can be created as an image but not
    // written as one.
    ASSERT_EQ(wide.Create(70000, 1), 1);
    wide.SetFormat(mcGIF);
    std::string path = folder + "/wide.gif";
    EXPECT_EQ(wide.SaveToFile(std::u16string(path.begin(), path.end())), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    WriteFile(path, {1, 2, 3});
    EXPECT_EQ(wide.SaveToFile(std::u16string(path.begin(), path.end())), 0);
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
    // The folder is shared by the saves above, so a leftover from any of them would raise the
    // count beyond wide.gif itself.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
    // A successful save replaces it.
    MapImage small(24);
    ASSERT_TRUE(DrawTestImage(small));
    small.SetFormat(mcGIF);
    EXPECT_EQ(small.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    EXPECT_EQ(ReadFile(path)[0], 'G');
    std::filesystem::remove_all(folder);
}

// Accepts a total of allowed bytes. Refused writes are counted too, so once the limit is passed
// later writes keep failing. With 10 allowed, a first write of 12 bytes is refused as a whole.
class FailingSink final : public IWriteImageData {
public:
    explicit FailingSink(size_t allowed) : allowed_(allowed) {}
    bool Write(const void*, uint32_t count) override {
        written_ += count;
        return written_ <= allowed_;
    }
    int Flush() override { return 1; }

private:
    size_t allowed_;
    size_t written_ = 0;
};

TEST(MapImage, AFailingSinkFailsEveryEncoder) {
    // mcBMP is left out because in memory it is encoded as JPEG, which is already in the list.
    for (int format : {mcJPEG, mcPNG, mcGIF}) {
        MapImage image(24);
        ASSERT_TRUE(DrawTestImage(image));
        image.SetFormat(format);
        // The limits make the sink fail at different points: at the first byte, very early in the
        // stream, and a little later.
        for (size_t allowed : {0, 10, 100}) {
            FailingSink sink(allowed);
            EXPECT_EQ(image.SaveToMemory(&sink), 0) << "format " << format << " after " << allowed;
        }
    }
}

TEST(MapImage, ToVariantHandsOutTheBytes) {
    MapImage image(24);
    ASSERT_TRUE(DrawTestImage(image));
    image.SetFormat(mcPNG);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(CImageMemFile::ToVariant(image, &v), 1);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    std::vector<uint8_t> expected = Memory(image);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    // The upper bound is inclusive, so the length is upper + 1. Asserting it first keeps the
    // comparison below within both buffers.
    ASSERT_EQ(upper + 1, static_cast<LONG>(expected.size()));
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0);
    // The array has to be unlocked before VariantClear, which can't destroy one that is still
    // locked.
    SafeArrayUnaccessData(v.parray);
    VariantClear(&v);

    MapImage none(24);
    // The cleared variant is given a plain integer, which owns nothing, so that a reset to
    // VT_EMPTY can be seen.
    v.vt = VT_I4;
    v.lVal = 5;
    EXPECT_EQ(CImageMemFile::ToVariant(none, &v), 0);
    EXPECT_EQ(v.vt, VT_EMPTY) << "cleared even when it fails";
}

TEST(CByteBuffer, GrowsOnlyAndKeepsBytesWhenAsked) {
    struct Case {
        bool keep;
        bool kept;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        CByteBuffer buffer(c.keep);
        uint8_t* first = buffer.GetBuffer(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(buffer.GetCapacity(), 1) << "at least one byte";
        std::memcpy(buffer.GetBuffer(4), "abcd", 4);
        // Asking for 3 bytes when 4 are there must return the same block, so pointers handed out
        // earlier stay valid until the buffer grows.
        uint8_t* same = buffer.GetBuffer(3);
        EXPECT_EQ(buffer.GetCapacity(), 4) << "never shrinks";
        EXPECT_EQ(same, buffer.GetData());
        uint8_t* grown = buffer.GetBuffer(64);
        EXPECT_EQ(buffer.GetCapacity(), 64);
        // Without the keep flag the contents after growing are left open, so nothing is asserted
        // about them.
        if (c.kept) {
            EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
        }
    }
    CByteBuffer buffer;
    buffer.GetBuffer(10);
    // The buffer takes over the new block, which is why the test never deletes it. FreeBuffer
    // below releases it and resets the capacity.
    buffer.Attach(new uint8_t[32], 32);  // frees the old block
    EXPECT_EQ(buffer.GetCapacity(), 32);
    buffer.FreeBuffer();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0);
}

}  // namespace

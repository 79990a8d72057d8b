// Picture markers and picture fills whose files are damaged or hostile,
// made here byte by byte: a Map draws them over and over, each render
// bounded, and a file that does not decode is decoded once, not once per
// marker of every render.
#include "../object/MapTestSupport.h"
#include "HostileFixtures.h"
#include "drawing/pictures/PictureCache.h"
#include "support/TempFolder.h"

#include <cstdint>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Big32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
    return Big32(static_cast<uint32_t>(data.size())) + type + data + Big32(Crc32(type + data));
}

// An 8-bit RGB PNG of the declared size whose image data is one zlib
// stream holding a single row's filter byte and a few pixels: far too
// little for the image.
std::string PngDeclaring(uint32_t width, uint32_t height) {
    const std::string header = Big32(width) + Big32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string raw("\0\x10\x20\x30\x40\x50\x60", 7);
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // zlib header, one final stored block, the Adler-32 of the data.
    const std::string zlib = std::string("\x78\x01\x01", 3) + static_cast<char>(raw.size()) + '\0' +
                             static_cast<char>(~raw.size() & 0xFF) + '\xff' + raw + Big32((b << 16) | a);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

// A 4 x 2 GIF with a 4-colour table (black, red, green, blue) and the
// screen background green; its data sets the first two pixels red and
// blue and then holds the end code.
std::string GifEndingEarly() {
    return std::string("GIF89a\4\0\2\0\x81\2\0", 13) + std::string("\0\0\0\xff\0\0\0\xff\0\0\0\xff", 12) +
           std::string(",\0\0\0\0\4\0\2\0\0\2\2\xcc\x0a\0;", 16);
}

struct PictureCase {
    const char* file;
    std::string bytes;  // nothing: the file is not written
    bool decodes;
};

class DamagedPictures : public ::testing::Test {
protected:
    // A layer of 606 points (or 6 squares) drawn with the picture.
    ComPtr<ICMap> MapDrawing(const fs::path& picture, bool fill) {
        std::vector<FixtureRing> shapes;
        for (int i = 0; i < (fill ? 6 : 606); ++i) shapes.push_back(Square(i % 30, i / 30, 0.8));
        const fs::path shp = temp_.Path() / (fill ? "squares.shp" : "points.shp");
        if (fill)
            WritePolygonShapefile(shp, shapes);
        else
            WriteShapefile(shp, SHPT_POINT, shapes);
        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        EXPECT_TRUE(AddLayerByPath(map.get(), FromUtf8(shp.string())));
        ComPtr<ICLayer> layer;
        EXPECT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
        ComPtr<ISymbol> symbol;
        EXPECT_EQ(layer->get_Symbol(symbol.put()), S_OK);
        BStr path = BStrOf(FromUtf8(picture.string()));
        EXPECT_EQ(symbol->put_Bitmap(path.get()), S_OK);
        if (fill)
            symbol->put_FillStyle(static_cast<eFillStyle>(11));
        else
            symbol->put_PointStyle(static_cast<ePointStyle>(500));
        symbol->put_Size(16);
        return map;
    }

    testsupport::TempFolder temp_;
};

TEST_F(DamagedPictures, EachRenderIsBoundedAndDecodesTheFileOnce) {
    const PictureCase cases[] = {
        {"huge.png", PngDeclaring(1000000, 24), false},
        {"wide.png", PngDeclaring(0x7FFFFFFF, 1), false},
        {"cut.png", PngDeclaring(16, 16).substr(0, 40), false},
        {"early-end.gif", GifEndingEarly(), true},
        {"cut.gif", GifEndingEarly().substr(0, 30), false},
        {"no-signature.bmp", "XM" + std::string(60, '\0'), false},
        {"missing.png", "", false},
    };
    for (const PictureCase& c : cases) {
        const fs::path picture = temp_.Path() / c.file;
        if (!c.bytes.empty()) temp_.Write(c.file, c.bytes);
        for (bool fill : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (fill ? " as a fill" : " as a marker"));
            ComPtr<ICMap> map = MapDrawing(picture, fill);
            const uint64_t decodesBefore = PictureDecodeCount();
            for (int render = 0; render < 3; ++render) {
                HostBitmap bitmap(200, 100);
                ASSERT_TRUE(bitmap.Valid());
                EXPECT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK) << "render " << render;
            }
            // The first of the two layers decoded it; the second and every
            // render after found it decoded.
            EXPECT_EQ(PictureDecodeCount() - decodesBefore, c.bytes.empty() || fill ? 0u : 1u);
            if (c.decodes) {
                // The picture draws: its red first pixel shows somewhere.
                HostBitmap bitmap(200, 100);
                map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE);
                bool red = false;
                for (int y = 0; y < 100 && !red; ++y)
                    for (int x = 0; x < 200 && !red; ++x) red = bitmap.At(x, y) == 0xFF0000u;
                EXPECT_TRUE(red);
            }
        }
    }
}

// A file that changes is decoded again: a damaged picture mended on disk
// draws at the next render, and a good one damaged stops drawing.
TEST_F(DamagedPictures, AChangedFileIsDecodedAgain) {
    const fs::path picture = temp_.Path() / "marker.gif";
    temp_.Write("marker.gif", GifEndingEarly().substr(0, 30));
    ComPtr<ICMap> map = MapDrawing(picture, false);
    const auto redPixels = [&] {
        HostBitmap bitmap(200, 100);
        map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE);
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) count += bitmap.At(x, y) == 0xFF0000u ? 1 : 0;
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(redPixels(), 0);
    temp_.Write("marker.gif", GifEndingEarly());
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
    EXPECT_GT(redPixels(), 0);
    temp_.Write("marker.gif", GifEndingEarly().substr(0, 30));
    // The symbol keeps its drawer until a setting changes; setting the
    // same path again builds a new one from the file as it now is.
    ComPtr<ISymbol> symbol;
    ASSERT_EQ(layer->get_Symbol(symbol.put()), S_OK);
    BStr path = BStrOf(FromUtf8(picture.string()));
    symbol->put_Bitmap(path.get());
    EXPECT_EQ(redPixels(), 0);
}

}  // namespace
}  // namespace korvel::test

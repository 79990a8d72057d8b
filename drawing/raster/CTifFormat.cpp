/*
 * Decodes TIFF pictures a band of rows at a time, to sample them into a device context or answer
 * single pixel queries. Opening checks the layout, finds the georeferencing and fixes a band
 * height whose pixels take at most 64 MiB. A draw or query then brackets its work with BeginRead
 * and EndRead and takes rows from FetchRow, which decodes a band when the row lies outside the
 * buffered one. The libtiff handle marks the object as open, while the reading state and band
 * buffer live only within that bracket. CTifFormat adapts all this to the raster reader interface.
 */
#include "drawing/raster/CTifFormat.h"

#include "drawing/raster/CreateFileFormat.h"
#include "drawing/raster/RasterWindow.h"
#include "platform/comrt/WideString.h"

#include <algorithm>
#include <new>
#include <string>

namespace korvel {

namespace {

// The most rows and bytes of one band (see Open).
constexpr uint32_t kLargestBand = 512;
constexpr uint64_t kLargestBandBytes = 64ull << 20;
// libtiff's RGBA reading decodes every sample of a pixel stored with its
// samples together, to show at most four of them: beyond this many bytes
// of samples per pixel (512 bands of 16 bits) a draw does thousands of
// times the work of the picture it makes.
constexpr uint64_t kLargestPixelBytes = 1024;

// Widens byte by byte, which is right for ASCII only; text that may hold other characters has to
// go through FromUtf8, as UnreadableSamples does.
std::u16string Refusal(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Why the reader cannot draw the current directory's samples or tiles;
// empty when it can.
std::u16string UndrawableLayout(TIFF* tif) {
    uint16_t samples = 0;
    uint16_t bits = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (samples == 0) return u"The raster has no samples per pixel.";
    // Separate planes are read only for the samples shown.
    if (planar == PLANARCONFIG_CONTIG && uint64_t{samples} * bits > kLargestPixelBytes * 8)
        return Refusal("The raster cannot be drawn: " + std::to_string(samples) + " samples per pixel of " +
                       std::to_string(bits) + " bits, more than " + std::to_string(kLargestPixelBytes) +
                       " bytes per pixel.");
    // Every band holds at least one row at full width.
    uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    // Four bytes a pixel allow 16,777,216 pixels across. Open relies on this limit when it divides
    // the byte limit by the row size: the result is then at least one row.
    if (uint64_t{width} * 4 > kLargestBandBytes)
        return Refusal("The raster cannot be drawn: rows of " + std::to_string(width) + " pixels, more than " +
                       std::to_string(kLargestBandBytes / 4) + ".");
    // libtiff decodes a tile whole, into a buffer of its own size, however
    // little of it is drawn: the size of a tile is the least a draw costs.
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    if (TIFFIsTiled(tif) && TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) &&
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength)) {
        const uint64_t pixels = uint64_t{tileWidth} * tileLength;
        // The first test bounds the RGBA pixels, the second the decoded samples. A 4096 x 4096
        // tile passes the first at exactly 64 MiB, but with four interleaved 16-bit samples it
        // decodes to 128 MiB and is refused by the second.
        if (pixels * 4 > kLargestBandBytes || TIFFTileSize64(tif) > kLargestBandBytes)
            return Refusal("The raster cannot be drawn: tiles of " + std::to_string(tileWidth) + " x " +
                           std::to_string(tileLength) + " pixels, more than " +
                           std::to_string(kLargestBandBytes >> 20) + " MiB each.");
    }
    return {};
}

// Why libtiff's RGBA reader refused the current directory, with its own
// words after ours.
std::u16string UnreadableSamples(TIFF* tif, const char* libtiffMessage) {
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    std::string text = "The raster cannot be drawn: ";
    if (format == SAMPLEFORMAT_IEEEFP || format == SAMPLEFORMAT_COMPLEXIEEEFP)
        text += "its samples are floating-point numbers, which are not drawn (gdal_translate -ot Byte -scale "
                "makes 8-bit samples of them).";
    else
        text += libtiffMessage && *libtiffMessage ? libtiffMessage : "libtiff cannot read its samples.";
    return FromUtf8(text);
}

}  // namespace

// Each refusal after the handle is made resets it, so a failed Open leaves the object closed and
// the other methods, which test m_tif, answer as for no file.
bool CGTF::Open(std::u16string_view path, std::u16string* refusal) {
    Close();
    kernel::FileError why;
    m_tif = OpenQuietTiff(path, &why);
    if (!m_tif) {
        // Writes a text only for the kinds of failure KeepFileRefusal recognises; after others the
        // caller's string stays as it was passed in.
        KeepFileRefusal(why, refusal);
        return false;
    }
    // libtiff writes its message into a buffer that it expects to hold 1024 characters.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(m_tif.get(), message)) {
        if (refusal) *refusal = UnreadableSamples(m_tif.get(), message);
        m_tif.reset();
        return false;
    }
    if (std::u16string problem = UndrawableLayout(m_tif.get()); !problem.empty()) {
        if (refusal) *refusal = std::move(problem);
        m_tif.reset();
        return false;
    }
    m_georeference = Georeference{};
    std::u16string worldFile;
    switch (ReadWorldFile(path, {u".tfw", u".jgw", u".wld"}, &m_georeference, &worldFile, refusal)) {
        case WorldFileRead::Read: break;
        // Here ReadWorldFile has been handed `refusal` itself, so nothing is written over it; an
        // unusable world file is named below instead.
        case WorldFileRead::Refused:
            m_tif.reset();
            return false;
        case WorldFileRead::Unusable:
            m_tif.reset();
            RefuseForWorldFile(worldFile, refusal);
            return false;
        case WorldFileRead::Missing:
            if (!ReadGeoTiffTags(m_tif.get(), &m_georeference)) m_georeference = Georeference{};
            break;
    }
    TIFF* tif = m_tif.get();
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_height);
    // The tile fields and rows per strip are cleared first because TIFFGetField leaves its output
    // alone when a tag is absent, and an object opened again would keep the last file's values.
    m_tileWidth = m_tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &m_bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &m_samplesPerPixel);
    m_rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_tiled = m_tileWidth != 0 && m_tileLength != 0 && TIFFIsTiled(tif);
    if (m_width == 0 || m_height == 0) {
        m_tif.reset();
        return false;
    }
    // A band is a strip or a row of tiles, read in parts when it is larger
    // than a band may be: libtiff reads any run of rows, decoding the
    // strips or tiles it crosses.
    uint32_t band = m_tiled ? m_tileLength : m_rowsPerStrip;
    // A file without a rows-per-strip tag reports the largest 32-bit number, meaning one strip for
    // the whole image. The clamp turns that into 512 rows for an image 1000 rows high, while
    // 256-row tiles in the same image give bands of 256.
    band = std::clamp<uint32_t>(band, 1, m_tiled ? m_height : std::min(m_height, kLargestBand));
    // At 40,000 pixels across, 512 rows would take 81,920,000 bytes, so the band shrinks to
    // 67,108,864 / 160,000 = 419 rows.
    if (static_cast<uint64_t>(band) * m_width * 4 > kLargestBandBytes)
        band = std::max<uint32_t>(1, static_cast<uint32_t>(kLargestBandBytes / (static_cast<uint64_t>(m_width) * 4)));
    m_bandHeight = band;
    return true;
}

void CGTF::Close() {
    // The RGBA state refers to the open handle, so it has to be released before the handle is
    // closed.
    EndRead();
    m_tif.reset();
}

// The origin is the upper-left corner of the first pixel and y falls with the rows: origin (100,
// 200) with 50 x 40 pixels and cells of 2 gives x from 100 to 200 and y from 120 to 200.
bool CGTF::GetExtent(DRect* extent) const {
    if (!m_tif) return false;
    extent->xmin = m_georeference.xOrigin;
    extent->ymax = m_georeference.yOrigin;
    extent->xmax = m_georeference.xOrigin + m_width * m_georeference.xCell;
    extent->ymin = m_georeference.yOrigin - m_height * m_georeference.yCell;
    return true;
}

// Starts afresh each time, ending a read still under way. On success the caller must reach
// EndRead, which frees libtiff's state and the band buffer; on failure nothing is left to free.
bool CGTF::BeginRead() {
    EndRead();
    if (!m_tif) return false;
    char message[1024] = {};
    // The 0 tells libtiff to carry on past strips or tiles it cannot decode instead of stopping at
    // the first error.
    if (!TIFFRGBAImageBegin(&m_image, m_tif.get(), 0, message)) return false;
    // Set only once libtiff's Begin has succeeded, so that EndRead calls the matching End exactly
    // when there is state to free.
    m_reading = true;
    try {
        m_band.assign(static_cast<size_t>(m_bandHeight) * m_width, 0);
    } catch (const std::bad_alloc&) {
        EndRead();
        return false;
    }
    m_bufferedBand = -1;
    return true;
}

void CGTF::EndRead() {
    if (m_reading) TIFFRGBAImageEnd(&m_image);
    m_reading = false;
    m_band.clear();
    // Clearing alone would keep the capacity, up to 64 MiB, for as long as the raster stays open.
    m_band.shrink_to_fit();
    m_bufferedBand = -1;
}

// The pointer is good until a row of another band is fetched or EndRead runs. Null means that no
// read is under way, the row is past the image or the decode failed.
const uint32_t* CGTF::FetchRow(uint32_t row) {
    if (!m_reading || row >= m_height) return nullptr;
    const uint32_t height = m_bandHeight;
    const int64_t band = row / height;
    if (band != m_bufferedBand) {
        m_bandStart = static_cast<uint32_t>(band) * height;
        m_rowsInBand = std::min(height, m_height - m_bandStart);
        m_image.row_offset = static_cast<int>(m_bandStart);
        m_image.col_offset = 0;
        // Decoding overwrites the buffer, so the old band is forgotten first; after a failure the
        // next fetch decodes again instead of returning mixed rows.
        m_bufferedBand = -1;
        if (!TIFFRGBAImageGet(&m_image, m_band.data(), m_width, m_rowsInBand)) return nullptr;
        m_bufferedBand = band;
    }
    // libtiff stores the bottom row first, and the last band may be short. With 1000 rows in bands
    // of 512, row 600 lies in the band starting at 512 with 488 rows, so it is buffer row 488 - 88
    // - 1 = 399.
    const uint32_t bandRow = m_rowsInBand - (row - m_bandStart) - 1;
    return m_band.data() + static_cast<size_t>(bandRow) * m_width;
}

bool CGTF::Draw(const DRect& window, HDC hdc, int x, int y, int width, int height) {
    if (!m_tif) return false;
    RasterWindow sampling(m_georeference, m_width, m_height, window.xmin, window.ymax, window.xmax, window.ymin, width,
                          height);
    if (sampling.Empty()) return false;
    if (!BeginRead()) return false;
    RasterCanvas canvas(sampling);
    for (int i = sampling.FirstRow(); i < sampling.EndRow(); ++i) {
        // Image rows grow with the device row, so bands are decoded from the top down and none
        // twice; bands that no device row samples are skipped altogether.
        const uint32_t* pixels = FetchRow(static_cast<uint32_t>(sampling.ImageRow(i)));
        if (!pixels) {
            // What was read so far still shows.
            EndRead();
            canvas.MarkIncomplete();
            canvas.Blit(hdc, x, y);
            return false;
        }
        for (int j = sampling.FirstColumn(); j < sampling.EndColumn(); ++j) {
            // libtiff's colours are already multiplied by alpha, the form RasterCanvas keeps, so
            // they go in unchanged.
            const uint32_t abgr = pixels[sampling.ImageColumn(j)];
            canvas.Put(j, i, static_cast<uint8_t>(TIFFGetR(abgr)), static_cast<uint8_t>(TIFFGetG(abgr)),
                       static_cast<uint8_t>(TIFFGetB(abgr)), static_cast<uint8_t>(TIFFGetA(abgr)));
        }
    }
    EndRead();
    canvas.Blit(hdc, x, y);
    return true;
}

// Decodes a whole band for each query and keeps nothing for the next one.
int32_t CGTF::GetPixel(double x, double y) {
    if (!m_tif) return 0;
    int64_t column = 0;
    int64_t row = 0;
    if (!PixelAtPoint(m_georeference, m_width, m_height, x, y, &column, &row)) return -1;
    if (!BeginRead()) return 0;
    const uint32_t* pixels = FetchRow(static_cast<uint32_t>(row));
    int32_t colour = 0;
    if (pixels) {
        const uint32_t abgr = pixels[column];
        // Alpha is dropped, so a colour is never negative and cannot be taken for the -1 of a
        // point outside. Red 10, green 20, blue 30 gives 30 * 65536 + 20 * 256 + 10 = 1971210;
        // black gives 0, the same as a failed read.
        colour = static_cast<int32_t>(TIFFGetB(abgr) * 65536 + TIFFGetG(abgr) * 256 + TIFFGetR(abgr));
    }
    EndRead();
    return colour;
}

bool CTifFormat::GetExtent(double* extent) {
    DRect rect;
    if (!extent || !CGTF::GetExtent(&rect)) return false;
    // The interface's array runs top, left, right, bottom.
    extent[0] = rect.ymax;
    extent[1] = rect.xmin;
    extent[2] = rect.xmax;
    extent[3] = rect.ymin;
    return true;
}

// A device rectangle with no width or height, or a reversed one, makes the sampling window empty,
// so the draw returns false.
bool CTifFormat::Draw(RasterDrawRequest* request) {
    if (!request || !request->hdc) return false;
    DRect window;
    window.xmin = request->xmin;
    window.ymax = request->ymax;
    window.xmax = request->xmax;
    window.ymin = request->ymin;
    return CGTF::Draw(window, request->hdc, request->left, request->top, request->right - request->left,
                      request->bottom - request->top);
}

int32_t CTifFormat::GetPixelColor(double x, double y) { return GetPixel(x, y); }

// The object must come from new and is gone after this call. Its base destructor runs CGTF::Close,
// which is a different, non-virtual method, so the deletion does not recurse.
void CTifFormat::Close() { delete this; }

// Passes no refusal string to Open, so the caller learns only that opening failed.
bool CreateTifFormat(const char16_t* path, CFileFormat** format) {
    return CreateFileFormat<CTifFormat>(path, format);
}

}  // namespace korvel

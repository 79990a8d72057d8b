/*
 * Reads JPEG 2000 images through OpenJPEG and paints the part in view on a device context. Opening
 * checks the leading bytes, reads the header into size, component and level fields, and takes the
 * placement from a GeoJP2 box. Drawing picks a power-of-two reduction, turns the visible window
 * into an area on the image's own grid, decodes that area and copies samples to a canvas.
 * Single-tile images keep their decoder for the next draw at the same reduction, while pixel
 * queries open a decoder of their own. Both reopen the file by the stored path, so it has to stay
 * in place while the reader lives.
 */
#include "drawing/raster/CECWFormat.h"

#include "drawing/raster/CreateFileFormat.h"
#include "drawing/raster/RasterWindow.h"
#include "drawing/raster/TiffHandle.h"
#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace korvel {

namespace {

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
// The UUID of the GeoJP2 box.
constexpr uint8_t kGeoJp2Uuid[16] = {0xB1, 0x4B, 0xF8, 0xBD, 0x08, 0x3D, 0x4B, 0x43,
                                     0xA5, 0xAE, 0x8C, 0xD7, 0xD5, 0xA6, 0xCE, 0x03};

// OpenJPEG's messages are dropped here, so a failure shows only in the return values of its calls.
void Quiet(const char*, void*) {}

// The result is 64 bits wide so that the caller can shift it up by 32 to build an extended box
// length.
uint64_t Big32(const uint8_t* p) { return (uint64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The georeferencing of the top-level GeoJP2 box, when there is one.
bool ReadGeoJp2(const std::string& bytes, Georeference* georeference) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    uint64_t at = 0;
    // Each step needs the 8 bytes of length and type; the loop then jumps from box to box without
    // going into nested ones.
    while (at + 8 <= bytes.size()) {
        uint64_t length = Big32(data + at);
        uint64_t header = 8;
        // A length of 1 means that the real length is a 64-bit number after the type, which makes
        // the box header 16 bytes long.
        if (length == 1) {
            if (at + 16 > bytes.size()) return false;
            length = (Big32(data + at + 8) << 32) | Big32(data + at + 12);
            header = 16;
        } else if (length == 0) {
            // A length of 0 means that the box runs to the end of the data, so it is the last one
            // looked at.
            length = bytes.size() - at;
        }
        // The lower bound guarantees progress, since a length below the header size could leave
        // `at` in place forever. Comparing with the bytes left, rather than adding to `at`, avoids
        // overflow on huge 64-bit lengths. As the caller passes just the head of the file, a box
        // that runs past that head also ends the search.
        if (length < header || length > bytes.size() - at) return false;
        if (std::memcmp(data + at + 4, "uuid", 4) == 0 && length >= header + 16 &&
            std::memcmp(data + at + header, kGeoJp2Uuid, 16) == 0) {
            // The TIFF starts after the box header and the 16 UUID bytes and is read in place, so
            // the handle must not outlive `bytes`. The first matching box decides the result, even
            // when its tags cannot be read.
            const uint8_t* tiff = data + at + header + 16;
            TiffHandle handle = OpenQuietTiffInMemory(tiff, static_cast<size_t>(length - header - 16));
            return handle && ReadGeoTiffTags(handle.get(), georeference);
        }
        at += length;
    }
    return false;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The first `most` bytes of a regular file (fewer when it is shorter).
std::optional<std::string> ReadHead(std::u16string_view path, size_t most, kernel::FileError* why) {
    std::unique_ptr<std::FILE, FileCloser> file(kernel::OpenRegularFileStream(path, why));
    if (!file) return std::nullopt;
    std::string head(most, '\0');
    // A file shorter than `most` gives a short count, and the string is cut to what was really
    // read.
    head.resize(std::fread(head.data(), 1, most, file.get()));
    if (std::ferror(file.get())) return std::nullopt;
    return head;
}

// OpenJPEG reads through these from a stream of ours, so that only a
// regular file is ever opened (its own file stream opens any path).
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T bytes, void* file) {
    // OpenJPEG takes -1, not 0, as the end of the stream.
    const size_t got = std::fread(buffer, 1, bytes, static_cast<std::FILE*>(file));
    return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}
OPJ_OFF_T StreamSkip(OPJ_OFF_T bytes, void* file) {
    return fseeko(static_cast<std::FILE*>(file), bytes, SEEK_CUR) == 0 ? bytes : -1;
}
OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* file) {
    return fseeko(static_cast<std::FILE*>(file), offset, SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}
void StreamClose(void* file) { std::fclose(static_cast<std::FILE*>(file)); }

// A stream over the file at `path`, which it closes; null when the path
// names no regular file.
opj_stream_t* OpenFileStream(std::u16string_view path) {
    std::FILE* file = kernel::OpenRegularFileStream(path);
    if (!file) return nullptr;
    struct stat st {};
    // The size is needed below, so a file that cannot be measured gets no stream.
    opj_stream_t* stream =
        fstat(fileno(file), &st) == 0 ? opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE) : nullptr;
    if (!stream) {
        // The stream does not own the file yet, so it has to be closed by hand on this path.
        std::fclose(file);
        return nullptr;
    }
    // From here on destroying the stream closes the file through StreamClose.
    opj_stream_set_user_data(stream, file, StreamClose);
    // OpenJPEG works out how many bytes are left from this length, as it cannot ask a custom
    // stream for its size.
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(st.st_size));
    opj_stream_set_read_function(stream, StreamRead);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    return stream;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

}  // namespace

// A decoder with its header read.
struct Jp2Decoder {
    // Members are destroyed in reverse order: the image, then the codec, then the stream and with
    // it the file.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_image_t, ImageDeleter> image;

    // The codec must match the container: `codestream` selects the raw decoder, otherwise the one
    // that expects JP2 boxes. After a failure the object may be partly filled; its owners release
    // whatever was created.
    bool Open(std::u16string_view path, bool codestream) {
        stream.reset(OpenFileStream(path));
        codec.reset(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
        if (!stream || !codec) return false;
        opj_set_info_handler(codec.get(), Quiet, nullptr);
        opj_set_warning_handler(codec.get(), Quiet, nullptr);
        opj_set_error_handler(codec.get(), Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters)) return false;
        // hardware_concurrency may answer 0 when the count is unknown, which becomes 1 here; 16
        // cores are capped to 8 threads. The threads must be set between the decoder setup and the
        // header read.
        const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        opj_codec_set_threads(codec.get(), static_cast<int>(threads));
        opj_image_t* header = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &header)) return false;
        image.reset(header);
        return true;
    }
};

namespace {

// Brings a sample to 0..255. Signed values are first moved up by half their range, so -128 at 8
// bits becomes 0. Deeper samples lose their low bits: 4095 at 12 bits is shifted by 4 and gives
// 255. The shifts rely on the precision of 1 to 16 that Open enforces.
uint8_t Sample(const opj_image_comp_t& component, int32_t value) {
    if (component.sgnd) value += 1 << (component.prec - 1);
    if (component.prec > 8) value >>= component.prec - 8;
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

bool CECWFormat::Open(std::u16string_view path, std::u16string* refusal) {
    // Stream addresses are turned down before any file access, with ASCII letters compared without
    // regard to case.
    if (path.size() >= 5) {
        std::u16string prefix(path.substr(0, 5));
        for (char16_t& c : prefix)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (prefix == u"ecwp:") return false;
    }
    // The signature and the boxes before the code stream, where the GeoJP2
    // box lies, are in the first few megabytes.
    kernel::FileError why;
    std::optional<std::string> bytes = ReadHead(path, 4u << 20, &why);
    if (!bytes) {
        KeepFileRefusal(why, refusal);
        return false;
    }
    // The longer of the two signatures has 12 bytes, so both comparisons below stay inside the
    // data.
    if (bytes->size() < 12) return false;
    if (std::memcmp(bytes->data(), kJp2Signature, sizeof kJp2Signature) == 0)
        m_codestream = false;
    else if (std::memcmp(bytes->data(), kCodestreamStart, sizeof kCodestreamStart) == 0)
        m_codestream = true;
    else
        return false;  // ECW among others
    m_path = path;

    Jp2Decoder decoder;
    if (!decoder.Open(m_path, m_codestream)) return false;
    const opj_image_t& image = *decoder.image;
    if (image.numcomps != 1 && image.numcomps != 3) return false;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        // Without subsampling all components share one pixel grid, which lets Draw use the same
        // column and row for each of them. The precision range keeps the shifts in Sample valid.
        if (c.dx != 1 || c.dy != 1 || c.prec < 1 || c.prec > 16) return false;
    }
    m_components = static_cast<int>(image.numcomps);
    m_x0 = image.x0;
    m_y0 = image.y0;
    // The grid bounds are unsigned 32-bit values; widening first lets a reversed pair come out
    // negative and be refused below instead of wrapping to a huge size.
    m_width = static_cast<int64_t>(image.x1) - image.x0;
    m_height = static_cast<int64_t>(image.y1) - image.y0;
    if (m_width <= 0 || m_height <= 0) return false;
    // With one level Draw stays at full resolution, which is the fallback when the codec gives no
    // further information.
    m_levels = 1;
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(decoder.codec.get())) {
        // Decides whether Draw may keep a codec between calls.
        m_singleTile = info->tw == 1 && info->th == 1;
        m_levels = std::max<int>(1, static_cast<int>(info->m_default_tile_info.tccp_info
                                                         ? info->m_default_tile_info.tccp_info[0].numresolutions
                                                         : 1));
        opj_destroy_cstr_info(&info);
    }
    m_georeference = Georeference{};
    // A raw code stream has no boxes to search. A missing or unreadable GeoJP2 box does not fail
    // the open; the reset removes anything a failed read may have left behind.
    if (m_codestream || !ReadGeoJp2(*bytes, &m_georeference)) m_georeference = Georeference{};
    return true;
}

// The order is top, left, right, bottom, with y falling down the image. An origin of x 10 and y
// 200 with 50 by 20 pixels of size 2 gives 200, 10, 110, 160.
bool CECWFormat::GetExtent(double* extent) {
    if (!extent || m_width <= 0) return false;
    const Georeference& g = m_georeference;
    extent[0] = g.yOrigin;
    extent[1] = g.xOrigin;
    extent[2] = g.xOrigin + m_width * g.xCell;
    extent[3] = g.yOrigin - m_height * g.yCell;
    return true;
}

bool CECWFormat::Draw(RasterDrawRequest* request) {
    if (!request || !request->hdc || m_width <= 0) return false;
    const int width = request->right - request->left;
    const int height = request->bottom - request->top;
    // This window at full resolution serves to find out whether anything is visible and how many
    // image pixels fall on one device pixel.
    const RasterWindow full(m_georeference, m_width, m_height, request->xmin, request->ymax, request->xmax,
                            request->ymin, width, height);
    if (full.Empty()) return false;
    // The largest 2^r image pixels that still fit in one device pixel.
    int reduction = 0;
    while (reduction + 1 < m_levels && std::ldexp(1.0, reduction + 1) <= full.Step()) ++reduction;
    const int64_t factor = int64_t{1} << reduction;
    // The reduced size is the difference of the two grid edges, each divided by the factor and
    // rounded up. With m_x0 = 3, a width of 5 and a factor of 4 the edges are 2 and 1, so one
    // column remains; rounding up 5 / 4 alone would give 2 and point past the decoded data.
    const int64_t reducedWidth = (m_x0 + m_width + factor - 1) / factor - (m_x0 + factor - 1) / factor;
    const int64_t reducedHeight = (m_y0 + m_height + factor - 1) / factor - (m_y0 + factor - 1) / factor;
    // The same view again, now counted in reduced pixels, each of which covers `factor` original
    // ones.
    const RasterWindow window(m_georeference, reducedWidth, reducedHeight, request->xmin, request->ymax,
                              request->xmax, request->ymin, width, height, static_cast<int>(factor));
    if (window.Empty()) return false;

    // The area in view, in full-resolution grid coordinates.
    const int64_t firstColumn = window.ImageColumn(window.FirstColumn());
    const int64_t lastColumn = window.ImageColumn(window.EndColumn() - 1);
    const int64_t firstRow = window.ImageRow(window.FirstRow());
    const int64_t lastRow = window.ImageRow(window.EndRow() - 1);
    // Start edges are clamped to the last pixel and end edges, which are exclusive, to the image
    // size. With an origin of 0, a width of 10 and a factor of 4, reduced columns 1 to 2 give 4 to
    // 12, cut to 4 to 10.
    const int64_t areaX0 = m_x0 + std::min(firstColumn * factor, m_width - 1);
    const int64_t areaY0 = m_y0 + std::min(firstRow * factor, m_height - 1);
    const int64_t areaX1 = m_x0 + std::min((lastColumn + 1) * factor, m_width);
    const int64_t areaY1 = m_y0 + std::min((lastRow + 1) * factor, m_height);

    // OpenJPEG decodes several areas with one codec only from images of a
    // single tile; others get a fresh codec for every draw.
    auto decodeArea = [&](Jp2Decoder& decoder) {
        return opj_set_decode_area(decoder.codec.get(), decoder.image.get(), static_cast<OPJ_INT32>(areaX0),
                                   static_cast<OPJ_INT32>(areaY0), static_cast<OPJ_INT32>(areaX1),
                                   static_cast<OPJ_INT32>(areaY1)) &&
               opj_decode(decoder.codec.get(), decoder.stream.get(), decoder.image.get());
    };
    // The resolution factor is set once, when a codec is opened, so a kept one serves only draws
    // at the same reduction.
    const bool reuse = m_kept && m_singleTile && m_keptReduction == reduction;
    // When the kept codec fails on the new area, the draw falls through to a fresh one instead of
    // giving up.
    if (!reuse || !decodeArea(*m_kept)) {
        m_kept.reset();
        auto fresh = std::make_shared<Jp2Decoder>();
        if (!fresh->Open(m_path, m_codestream)) return false;
        // This has to come after the header read and before the area is set, because the area's
        // reduced size depends on it.
        if (!opj_set_decoded_resolution_factor(fresh->codec.get(), static_cast<OPJ_UINT32>(reduction))) return false;
        if (!decodeArea(*fresh)) return false;
        if (m_singleTile) {
            m_kept = fresh;
            m_keptReduction = reduction;
        }
        m_decoded = std::move(fresh);
    } else {
        // Both pointers now share one decoder, so releasing m_decoded at the end leaves the kept
        // one open.
        m_decoded = m_kept;
    }
    Jp2Decoder& decoder = *m_decoded;
    m_lastReduction = reduction;
    m_reused = reuse && m_decoded == m_kept;

    const opj_image_t& image = *decoder.image;
    // Component data covers the area at the reduced resolution.
    const int64_t originX = (m_x0 + factor - 1) / factor;
    const int64_t originY = (m_y0 + factor - 1) / factor;
    RasterCanvas canvas(window);
    bool complete = true;
    for (int i = window.FirstRow(); i < window.EndRow(); ++i) {
        // Window rows count from 0 at the image's top; adding the reduced grid origin puts them on
        // the grid that the component origins use.
        const int64_t row = window.ImageRow(i) + originY;
        for (int j = window.FirstColumn(); j < window.EndColumn(); ++j) {
            const int64_t column = window.ImageColumn(j) + originX;
            uint8_t values[3] = {};
            for (int c = 0; c < m_components; ++c) {
                const opj_image_comp_t& component = image.comps[c];
                // The component's origin stays in full-resolution units.
                const int64_t scale = int64_t{1} << component.factor;
                // Dividing the component's origin by the scale, rounded up, gives the grid column
                // of its first sample. An origin of 4 at scale 4 is column 1, so grid column 2
                // reads x = 1.
                const int64_t x = column - (component.x0 + scale - 1) / scale;
                const int64_t y = row - (component.y0 + scale - 1) / scale;
                // A missing sample stays 0 and makes the draw report false, but the remaining
                // pixels are still painted.
                if (!component.data || x < 0 || y < 0 || x >= component.w || y >= component.h) {
                    complete = false;
                    continue;
                }
                values[c] = Sample(component, component.data[y * component.w + x]);
            }
            if (m_components == 1)
                canvas.Put(j, i, values[0], values[0], values[0]);
            else
                canvas.Put(j, i, values[0], values[1], values[2]);
        }
    }
    canvas.Blit(request->hdc, request->left, request->top);
    // Frees the decoder of a multi-tile image at once; for a single tile m_kept still holds it.
    m_decoded.reset();
    return complete;
}

// Decodes just one pixel at full resolution with a decoder of its own, so the codec kept for
// drawing is not disturbed. Each call reopens the file. Returns -1 for a point outside the image
// and for any failure.
int32_t CECWFormat::GetPixelColor(double x, double y) {
    int64_t column = 0;
    int64_t row = 0;
    if (m_width <= 0 || !PixelAtPoint(m_georeference, m_width, m_height, x, y, &column, &row)) return -1;
    Jp2Decoder decoder;
    if (!decoder.Open(m_path, m_codestream)) return -1;
    const int64_t px = m_x0 + column;
    const int64_t py = m_y0 + row;
    // The end of the area is exclusive, so adding 1 asks for a single pixel, which is then the
    // first sample of each component.
    if (!opj_set_decode_area(decoder.codec.get(), decoder.image.get(), static_cast<OPJ_INT32>(px),
                             static_cast<OPJ_INT32>(py), static_cast<OPJ_INT32>(px + 1), static_cast<OPJ_INT32>(py + 1)) ||
        !opj_decode(decoder.codec.get(), decoder.stream.get(), decoder.image.get()))
        return -1;
    uint8_t values[3] = {};
    for (int c = 0; c < m_components; ++c) {
        const opj_image_comp_t& component = decoder.image->comps[c];
        if (!component.data || component.w < 1 || component.h < 1) return -1;
        values[c] = Sample(component, component.data[0]);
    }
    if (m_components == 1) values[1] = values[2] = values[0];
    // The first component goes into the low byte: 255, 128, 0 gives 255 + 32768 = 33023. The
    // result is at most 0xFFFFFF and cannot be mistaken for -1.
    return values[0] + values[1] * 256 + values[2] * 65536;
}

// The reader must have been made with new, and no member may be touched after this call.
void CECWFormat::Close() { delete this; }

bool CreateEcwFormat(const char16_t* path, CFileFormat** format) {
    return CreateFileFormat<CECWFormat>(path, format);
}

}  // namespace korvel

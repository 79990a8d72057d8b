/*
 * Draws JPEG images placed by a world file and answers colour queries for single points. One
 * decoder serves both, and it delivers rows strictly from the top, so each draw restarts it at a
 * reduced scale and skips the rows it does not need. Point queries remember the last row they
 * decoded and go on from there when they can. Because a draw moves the decoder, it must invalidate
 * that remembered row first.
 */
#include "drawing/raster/CGeoJpegFormat.h"

#include "drawing/raster/CreateFileFormat.h"
#include "drawing/raster/RasterWindow.h"
#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"

#include <limits>
#include <new>
#include <vector>

namespace korvel {

bool CGeoJpegFormat::Open(std::u16string_view path, std::u16string* refusal) {
    m_decoder.Close();
    m_pixelRow = -1;
    kernel::FileError why;
    if (!m_decoder.Open(path, std::numeric_limits<int64_t>::max(), &why)) {
        KeepFileRefusal(why, refusal);
        return false;
    }
    m_georeference = Georeference{};
    // ".jgw", else the ".wld" GDAL writes; a name without an extension gets
    // them appended.
    for (const char16_t* extension : {u".jgw", u".wld"}) {
        std::u16string worldFile = ChangeFileExtension(path, extension);
        // The exact name is tried first, then one that differs only in case, such as ".JGW". When
        // neither exists the name stays as it is and the read below reports the outcome.
        if (!kernel::PathExists(worldFile)) {
            std::u16string found = kernel::FindFileNoCase(worldFile);
            if (!found.empty()) worldFile = std::move(found);
        }
        const WorldFileRead read = ReadWorldFileText(worldFile, &m_georeference, refusal);
        // The first world file that can be read wins, so a ".wld" beside a good ".jgw" is not
        // looked at.
        if (read == WorldFileRead::Read) return true;
        if (read == WorldFileRead::Refused) {
            m_decoder.Close();
            return false;
        }
        // A world file that exists but cannot be used fails the whole open rather than placing the
        // image at the default position.
        if (read == WorldFileRead::Unusable) {
            m_decoder.Close();
            RefuseForWorldFile(worldFile, refusal);
            return false;
        }
    }
    // Without a world file the image keeps the default georeference, and values left by an
    // unsuccessful read are cleared.
    m_georeference = Georeference{};
    return true;
}

bool CGeoJpegFormat::GetExtent(double* extent) {
    if (!extent || !m_decoder.IsOpen()) return false;
    const Georeference& g = m_georeference;
    extent[0] = g.yOrigin;
    extent[1] = g.xOrigin;
    extent[2] = g.xOrigin + m_decoder.Width() * g.xCell;
    extent[3] = g.yOrigin - m_decoder.Height() * g.yCell;
    return true;
}

// Gives the largest of 1, 2, 4 and 8 that does not exceed the step, so decoded pixels are no
// coarser than device pixels up to 8. A step of 5.3 gives 4, and 20 gives 8.
int CGeoJpegFormat::Denominator(double step) { return step >= 8 ? 8 : step >= 4 ? 4 : step >= 2 ? 2 : 1; }

bool CGeoJpegFormat::Draw(RasterDrawRequest* request) {
    if (!request || !request->hdc || !m_decoder.IsOpen()) return false;
    const int width = request->right - request->left;
    const int height = request->bottom - request->top;
    const RasterWindow full(m_georeference, m_decoder.Width(), m_decoder.Height(), request->xmin, request->ymax,
                            request->xmax, request->ymin, width, height);
    if (full.Empty()) return false;
    const int denominator = Denominator(full.Step());
    int decodedWidth = 0;
    int decodedHeight = 0;
    // Starting the decoder below loses the position that GetPixelColor relies on, so its next call
    // has to begin again.
    m_pixelRow = -1;
    if (!m_decoder.Start(denominator, &decodedWidth, &decodedHeight)) return false;
    m_lastDenominator = denominator;
    // Built from the size the decoder really delivers, so that row and column numbers match the
    // decoded rows.
    const RasterWindow window(m_georeference, decodedWidth, decodedHeight, request->xmin, request->ymax,
                              request->xmax, request->ymin, width, height, denominator);
    if (window.Empty()) return false;

    const int components = m_decoder.Components();
    std::vector<unsigned char> row;
    try {
        row.resize(static_cast<size_t>(decodedWidth) * components);
    } catch (const std::bad_alloc&) {
        return false;
    }
    RasterCanvas canvas(window);
    int64_t decodedRow = -1;  // the row held in `row`
    bool complete = true;
    for (int i = window.FirstRow(); i < window.EndRow() && complete; ++i) {
        // Rows come strictly in order; those between the wanted ones are
        // decoded and dropped.
        const int64_t wanted = window.ImageRow(i);
        // Wanted rows 0, 0, 3 cause one read, none, then three. When the image is enlarged,
        // several device rows are therefore painted from the same buffer. This relies on ImageRow
        // not decreasing as `i` grows.
        while (decodedRow < wanted) {
            if (!m_decoder.ReadRow(row.data())) {
                complete = false;
                break;
            }
            ++decodedRow;
        }
        if (!complete) break;
        for (int j = window.FirstColumn(); j < window.EndColumn(); ++j) {
            const unsigned char* p = row.data() + window.ImageColumn(j) * components;
            if (components == 1)
                canvas.Put(j, i, p[0], p[0], p[0]);
            else
                canvas.Put(j, i, p[2], p[1], p[0]);
        }
    }
    // Rows painted before the failure are still shown, and the canvas learns that the rest is
    // missing before it is copied out.
    if (!complete) canvas.MarkIncomplete();
    canvas.Blit(request->hdc, request->left, request->top);
    return complete;
}

// Returns -1 for a point outside the image and 0 when no image is open or decoding fails.
int32_t CGeoJpegFormat::GetPixelColor(double x, double y) {
    if (!m_decoder.IsOpen()) return 0;
    int64_t column = 0;
    int64_t row = 0;
    if (!PixelAtPoint(m_georeference, m_decoder.Width(), m_decoder.Height(), x, y, &column, &row)) return -1;
    const int components = m_decoder.Components();
    try {
        // Rows above the current one need a restart. After row 100, asking for 100 again reads
        // nothing, 120 reads 20 rows, and 50 starts over and reads 51.
        if (m_pixelRow < 0 || row < m_pixelRow) {
            m_pixelRow = -1;
            int width = 0;
            int height = 0;
            // The column below is in full-size pixels, so a decoder that starts at another width
            // cannot be used.
            if (!m_decoder.Start(1, &width, &height) || width != m_decoder.Width()) return 0;
            m_pixelRowBytes.assign(static_cast<size_t>(width) * components, 0);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    while (m_pixelRow < row) {
        if (!m_decoder.ReadRow(m_pixelRowBytes.data())) {
            // The decoder's position is no longer known after a failed read, so the next query
            // starts from the top.
            m_pixelRow = -1;
            return 0;
        }
        ++m_pixelRow;
    }
    const unsigned char* p = m_pixelRowBytes.data() + column * components;
    // Rows are blue, green, red.
    const int blue = p[0];
    const int green = components == 1 ? p[0] : p[1];
    const int red = components == 1 ? p[0] : p[2];
    // Red ends up in the low byte: blue 1, green 2, red 3 gives 65536 + 512 + 3 = 66051.
    return blue * 65536 + green * 256 + red;
}

// Frees the reader itself, so it must live on the heap and must not be used afterwards.
void CGeoJpegFormat::Close() { delete this; }

bool CreateGeoJpegFormat(const char16_t* path, CFileFormat** format) {
    return CreateFileFormat<CGeoJpegFormat>(path, format);
}

}  // namespace korvel

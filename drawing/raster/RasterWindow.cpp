/*
 * Maps device pixels to image pixels and puts the chosen pixels on a device context. The
 * RasterWindow constructor works out, for each axis, the run of device pixels that fall on the
 * image and the image index of each, so a draw only looks indexes up. A RasterCanvas is sized from
 * that window, is filled by device position and then blitted once, with blending if any pixel is
 * not opaque or was left out. PixelAtPoint does the same mapping for a single world point.
 */
#include "drawing/raster/RasterWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvel {

namespace {

// The image index under the centre of device pixel `i`, or -1 outside.
int64_t IndexAt(double start, double step, int i, int64_t size) {
    const double at = std::floor(start + (i + 0.5) * step);
    return at >= 0 && at < static_cast<double>(size) ? static_cast<int64_t>(at) : -1;
}

// The device pixels [first, end) that show image pixels, with their indexes;
// the mapping grows with i, so they are one run.
void Run(double start, double step, int count, int64_t size, int* first, int* end, std::vector<int64_t>* indexes) {
    *first = *end = 0;
    indexes->clear();
    int i = 0;
    // Stops at the first pixel on or past the image's start; if that one is already past the end,
    // the loop below adds nothing and the run is empty.
    while (i < count && IndexAt(start, step, i, size) < 0) {
        // Skip quickly past device pixels that lie before the image.
        if (start + (i + 0.5) * step >= 0) break;
        ++i;
    }
    *first = i;
    for (; i < count; ++i) {
        const int64_t index = IndexAt(start, step, i, size);
        if (index < 0) break;
        indexes->push_back(index);
    }
    *end = *first + static_cast<int>(indexes->size());
}

}  // namespace

// An unusable argument returns early with the members at their zero defaults, which Empty reports
// as nothing to draw.
RasterWindow::RasterWindow(const Georeference& g, int64_t imageWidth, int64_t imageHeight, double xmin, double ymax,
                           double xmax, double ymin, int deviceWidth, int deviceHeight, int reduction) {
    if (!g.Usable() || deviceWidth <= 0 || deviceHeight <= 0 || imageWidth <= 0 || imageHeight <= 0 || reduction <= 0)
        return;
    // A window 1000 wide and 500 high on 100 x 100 device pixels has ratios 10 and 5, so the scale
    // is 10. The window then fills the upper 50 device rows, and the lower 50 show what lies below
    // ymin.
    const double scale = std::max((xmax - xmin) / deviceWidth, (ymax - ymin) / deviceHeight);
    // The negated comparison also turns away a NaN, which would pass a plain test for zero or
    // less.
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double xCell = g.xCell * reduction;
    const double yCell = g.yCell * reduction;
    const double xStep = scale / xCell;
    const double yStep = scale / yCell;
    const double column0 = (xmin - g.xOrigin) / xCell;
    const double row0 = (g.yOrigin - ymax) / yCell;
    if (!std::isfinite(column0) || !std::isfinite(row0)) return;
    // Multiplying by the reduction gives the step in full-size pixels: scale 8, cells of 1 and
    // reduction 4 make a step of 2 reduced pixels, stored as 8.
    step_ = std::min(xStep, yStep) * reduction;
    // Device pixels before the image are skipped arithmetically: a window
    // far to the left of a small image must not walk through them.
    auto skip = [](double start, double step, int count) {
        if (start >= 0) return 0;
        // Rounding down never skips a pixel that shows the image. Start -10 and step 2 give 4:
        // pixel 4 has its centre at -1, which Run passes over, and pixel 5 has its centre at 1.
        // The bound by count comes before the cast, so a huge distance cannot overflow an int.
        const double before = std::floor(-start / step - 0.5);
        return before <= 0 ? 0 : before >= count ? count : static_cast<int>(before);
    };
    const int columnSkip = skip(column0, xStep, deviceWidth);
    const int rowSkip = skip(row0, yStep, deviceHeight);
    Run(column0 + columnSkip * xStep, xStep, deviceWidth - columnSkip, imageWidth, &firstColumn_, &endColumn_, &columns_);
    Run(row0 + rowSkip * yStep, yStep, deviceHeight - rowSkip, imageHeight, &firstRow_, &endRow_, &rows_);
    // Run counted from the first pixel not skipped, so the skip is added back to give device
    // positions.
    firstColumn_ += columnSkip;
    endColumn_ += columnSkip;
    firstRow_ += rowSkip;
    endRow_ += rowSkip;
}

bool PixelAtPoint(const Georeference& g, int64_t width, int64_t height, double x, double y, int64_t* column,
                  int64_t* row) {
    if (!g.Usable()) return false;
    // Floor sends a point just left of the origin to -1, outside; a plain cast would truncate it
    // to column 0.
    const double c = std::floor((x - g.xOrigin) / g.xCell);
    const double r = std::floor((g.yOrigin - y) / g.yCell);
    if (!(c >= 0 && c < static_cast<double>(width) && r >= 0 && r < static_cast<double>(height))) return false;
    *column = static_cast<int64_t>(c);
    *row = static_cast<int64_t>(r);
    return true;
}

// An empty window gets no pixels, and Blit then returns false. The rest start as zero, fully
// transparent, so pixels never put vanish when blended. The size uses width_ and height_, which
// must stay declared before pixels_.
RasterCanvas::RasterCanvas(const RasterWindow& window)
    : left_(window.FirstColumn()),
      top_(window.FirstRow()),
      width_(window.EndColumn() - window.FirstColumn()),
      height_(window.EndRow() - window.FirstRow()),
      pixels_(window.Empty() ? 0 : static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

bool RasterCanvas::Blit(HDC hdc, int x, int y) const {
    if (!hdc || pixels_.empty()) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (!translucent_) {
        return StretchDIBits(hdc, x + left_, y + top_, width_, height_, 0, 0, width_, height_, pixels_.data(), &info,
                             DIB_RGB_COLORS, SRCCOPY) > 0;
    }
    // AlphaBlend takes its source from a device context, so the pixels go through a temporary
    // bitmap first.
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return false;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool drawn = false;
    if (section && bits) {
        // Rows of 32-bit pixels have no padding, so the bitmap's layout matches the buffer and one
        // copy is enough.
        std::memcpy(bits, pixels_.data(), pixels_.size());
        HGDIOBJ previous = SelectObject(memory, section);
        drawn = AlphaBlend(hdc, x + left_, y + top_, width_, height_, memory, 0, 0, width_, height_,
                           BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}) != 0;
        // GDI does not delete a bitmap that is still selected, so the old one goes back first.
        SelectObject(memory, previous);
    }
    if (section) DeleteObject(section);
    DeleteDC(memory);
    return drawn;
}

}  // namespace korvel

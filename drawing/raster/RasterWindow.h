// Nearest-pixel sampling of a north-up raster into a device window, and the
// pixels one draw collects before they are blitted.
//
// The world window fills the device rectangle at one scale for both axes
// (the larger of the two ratios), anchored at its upper-left corner. Each
// device pixel shows the image pixel under its centre, so a draw at one
// image pixel per device pixel copies the image exactly and a reduced one
// picks the same pixels as GDAL's nearest-neighbour resampling.
#ifndef KORVEL_DRAWING_RASTER_RASTERWINDOW_H
#define KORVEL_DRAWING_RASTER_RASTERWINDOW_H

#include "drawing/raster/WorldFile.h"
#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <vector>

namespace korvel {

class RasterWindow {
public:
    // `reduction` says the image is read at 1/reduction of its size (the
    // width and height given are the reduced ones). Empty() when nothing of
    // the image falls in the window.
    RasterWindow(const Georeference& georeference, int64_t imageWidth, int64_t imageHeight, double xmin, double ymax,
                 double xmax, double ymin, int deviceWidth, int deviceHeight, int reduction = 1);

    bool Empty() const { return firstColumn_ >= endColumn_ || firstRow_ >= endRow_; }
    // The device columns [FirstColumn, EndColumn) and rows [FirstRow,
    // EndRow) that show image pixels.
    int FirstColumn() const { return firstColumn_; }
    int EndColumn() const { return endColumn_; }
    int FirstRow() const { return firstRow_; }
    int EndRow() const { return endRow_; }
    // The image column of a drawn device column and the image row of a
    // drawn device row.
    int64_t ImageColumn(int column) const { return columns_[static_cast<size_t>(column - firstColumn_)]; }
    int64_t ImageRow(int row) const { return rows_[static_cast<size_t>(row - firstRow_)]; }
    // The smallest of the two image pixels per device pixel.
    double Step() const { return step_; }

private:
    int firstColumn_ = 0;
    int endColumn_ = 0;
    int firstRow_ = 0;
    int endRow_ = 0;
    double step_ = 0;
    std::vector<int64_t> columns_;
    std::vector<int64_t> rows_;
};

// The image pixel under a world point (floor, so a point anywhere in a cell
// answers that cell); false outside the image.
bool PixelAtPoint(const Georeference& georeference, int64_t width, int64_t height, double x, double y,
                  int64_t* column, int64_t* row);

// The drawn rectangle of one draw, premultiplied blue, green, red, alpha,
// top row first.
class RasterCanvas {
public:
    explicit RasterCanvas(const RasterWindow& window);
    void Put(int column, int row, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
        uint8_t* p = &pixels_[(static_cast<size_t>(row - top_) * width_ + static_cast<size_t>(column - left_)) * 4];
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = alpha;
        if (alpha != 255) translucent_ = true;
    }
    // Some pixels were never put (a read failed part-way): they are left
    // transparent instead of black.
    void MarkIncomplete() { translucent_ = true; }
    // Copies the rectangle to the device context at (x, y) + its place in
    // the window: straight when every pixel is opaque, else blended, so
    // transparent pixels leave what lies under them. False when the blit
    // fails.
    bool Blit(HDC hdc, int x, int y) const;

private:
    int left_;
    int top_;
    int width_;
    int height_;
    bool translucent_ = false;
    std::vector<uint8_t> pixels_;
};

}  // namespace korvel

#endif

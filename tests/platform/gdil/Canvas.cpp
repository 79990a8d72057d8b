/*
 * Gives tests a bitmap to draw on through a device context and to check by reading its memory
 * directly. The constructor selects a bottom-up DIB section into a memory context and keeps the
 * pointer to its bits. Every pixel read or write here goes through the one address calculation in
 * Pixel, which does not check coordinates. The destructor puts the old bitmap back before it
 * deletes the section and then the context.
 */
#include "Canvas.h"

#include <stdexcept>

namespace korvel::test {

Canvas::Canvas(int width, int height, int bitsPerPixel, COLORREF fill)
    : width_(width), height_(height), bytesPerPixel_(bitsPerPixel / 8) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc_ || !bitmap_ || !bits) throw std::runtime_error("no canvas");
    bits_ = static_cast<uint8_t*>(bits);
    previous_ = SelectObject(dc_, bitmap_);
    Fill(fill);
}

Canvas::~Canvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

// Rows are padded to four bytes and the bottom row is stored first. At width 5 and 24 bits, 120
// bits round up to 128, so a row takes 16 bytes; with height 3, y = 0 starts at byte 32.
uint8_t* Canvas::Pixel(int x, int y) const {
    int64_t rowBytes = ((static_cast<int64_t>(width_) * bytesPerPixel_ * 8 + 31) / 32) * 4;
    return bits_ + (height_ - 1 - y) * rowBytes + x * bytesPerPixel_;
}

COLORREF Canvas::At(int x, int y) const {
    const uint8_t* p = Pixel(x, y);
    return RGB(p[2], p[1], p[0]);
}

void Canvas::Set(int x, int y, COLORREF colour) {
    uint8_t* p = Pixel(x, y);
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
}

// Needs a 32-bit canvas: at 24 bits, index 3 falls outside the pixel.
uint8_t Canvas::FourthByte(int x, int y) const { return Pixel(x, y)[3]; }

void Canvas::SetFourthBytes(uint8_t value) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Pixel(x, y)[3] = value;
}

void Canvas::Fill(COLORREF colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Set(x, y, colour);
}

int Canvas::Count(COLORREF colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (At(x, y) == colour) ++n;
    return n;
}

std::string Canvas::Picture(COLORREF ink, COLORREF fill) const {
    std::string text = "\n";
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            COLORREF c = At(x, y);
            text += c == ink ? '#' : c == fill ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

}  // namespace korvel::test

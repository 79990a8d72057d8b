// A memory DC with a DIB section selected, read back through the section's
// bits rather than through the layer under test.
#ifndef KORVEL_TESTS_PLATFORM_GDIL_CANVAS_H
#define KORVEL_TESTS_PLATFORM_GDIL_CANVAS_H

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string>

namespace korvel::test {

class Canvas {
public:
    Canvas(int width, int height, int bitsPerPixel = 24, COLORREF fill = 0xFFFFFF);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The colour stored at (x, y), y counted from the top row.
    COLORREF At(int x, int y) const;
    void Set(int x, int y, COLORREF colour);
    uint8_t FourthByte(int x, int y) const;
    void SetFourthBytes(uint8_t value);
    void Fill(COLORREF colour);
    // How many pixels of the rectangle hold the colour.
    int Count(COLORREF colour, int left, int top, int right, int bottom) const;
    int Count(COLORREF colour) const { return Count(colour, 0, 0, width_, height_); }
    // Rows of characters for failure messages: '#' for `ink`, '.' for the
    // fill colour, '?' otherwise.
    std::string Picture(COLORREF ink, COLORREF fill) const;

private:
    uint8_t* Pixel(int x, int y) const;

    int width_;
    int height_;
    int bytesPerPixel_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint8_t* bits_ = nullptr;
};

// Selects an object for a scope and deletes it afterwards.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
    ~Selected() {
        SelectObject(dc_, previous_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_;
};

}  // namespace korvel::test

#endif

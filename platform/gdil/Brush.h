// Brushes: solid, null, hatched, monochrome and colour patterns. Patterns
// are copied at creation, so the bitmap or DIB may go away afterwards, and
// tiled from the device origin.
#ifndef KORVEL_PLATFORM_GDIL_BRUSH_H
#define KORVEL_PLATFORM_GDIL_BRUSH_H

#include "platform/gdil/GdiObject.h"
#include "platform/gdil/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace korvel::gdil {

class Brush final : public GdiObject {
public:
    static std::shared_ptr<Brush> Solid(COLORREF colour);
    static std::shared_ptr<Brush> Null();
    static std::shared_ptr<Brush> Hatched(int hatch, COLORREF colour);
    // One byte per pixel, 0 or 1, rows from the top.
    static std::shared_ptr<Brush> MonochromePattern(int width, int height, std::vector<uint8_t> bits);
    // Pixel colours, rows from the top.
    static std::shared_ptr<Brush> ColourPattern(int width, int height, std::vector<Bgr> colours, UINT style);

    UINT Style() const { return style_; }
    COLORREF Colour() const { return colour_; }
    int Hatch() const { return hatch_; }
    int TileWidth() const { return tileWidth_; }
    int TileHeight() const { return tileHeight_; }
    const std::vector<uint8_t>& MonochromeBits() const { return monoBits_; }
    const std::vector<Bgr>& Colours() const { return colours_; }

    // Whether the hatch draws the device pixel (x, y); the six hatches
    // repeat every 8 pixels.
    static bool HatchCovers(int hatch, int x, int y);

    DWORD ObjectType() const override { return OBJ_BRUSH; }
    int Describe(int size, void* buffer) const override;

private:
    Brush() : GdiObject(ObjectKind::Brush) {}
    UINT style_ = BS_SOLID;
    COLORREF colour_ = 0;
    int hatch_ = 0;
    int tileWidth_ = 0;
    int tileHeight_ = 0;
    std::vector<uint8_t> monoBits_;
    std::vector<Bgr> colours_;
};

}  // namespace korvel::gdil

#endif

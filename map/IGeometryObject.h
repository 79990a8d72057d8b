// Objects that draw themselves into another picture (a Map or a Legend
// placed on a Map), and the check that lets a long render stop early.
#ifndef KORVEL_MAP_IGEOMETRYOBJECT_H
#define KORVEL_MAP_IGEOMETRYOBJECT_H

#include <korvel/automation.h>

namespace korvel {

class CDrawDC;

// {46374B6E-2FCA-4ADD-9EF1-9A8AA59B1814}
inline constexpr IID IID_IGeometryObject = {0x46374B6E, 0x2FCA, 0x4ADD, {0x9E, 0xF1, 0x9A, 0x8A, 0xA5, 0x9B, 0x18, 0x14}};

// QueryInterface, AddRef and Release are those of the owning automation
// object.
struct IGeometryObject : IUnknown {
    // Draws the object with its top-left corner at the device point (x, y)
    // of `surface`, within its own size. Never throws.
    virtual void Draw(CDrawDC* surface, int x, int y) = 0;
};

// Asked once per record by layer draws and after every layer by the Map.
struct IDrawBreaker {
    // 1: stop drawing.
    virtual int ShouldBreak() = 0;

protected:
    ~IDrawBreaker() = default;
};

}  // namespace korvel

#endif

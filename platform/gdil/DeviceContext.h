// Device contexts: the selected objects and attributes, the stack SaveDC
// keeps, the mapping from logical to device coordinates and the clip.
#ifndef KORVEL_PLATFORM_GDIL_DEVICECONTEXT_H
#define KORVEL_PLATFORM_GDIL_DEVICECONTEXT_H

#include "platform/gdil/Bitmap.h"
#include "platform/gdil/Brush.h"
#include "platform/gdil/GdiObject.h"
#include "platform/gdil/Palette.h"
#include "platform/gdil/Pen.h"
#include "platform/gdil/Raster.h"

#include <memory>
#include <vector>

namespace korvel::gdil {

// Everything SaveDC saves and RestoreDC brings back.
struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    ObjectRef font;  // whatever the font engine selected; null until then
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<Palette> palette;
    int bkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mixMode = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int graphicsMode = GM_COMPATIBLE;
    XFORM transform{1, 0, 0, 1, 0, 0};
    POINT viewportOrigin{0, 0};
    bool hasClip = false;
    RECT clip{0, 0, 0, 0};  // device coordinates
    POINT position{0, 0};
};

class DeviceContext final : public GdiObject {
public:
    enum class Type { Display, Memory };

    explicit DeviceContext(Type type);

    Type GetType() const { return type_; }
    DcState& State() { return state_; }
    const DcState& State() const { return state_; }

    int Save();
    bool Restore(int savedState);

    // Logical to device, unrounded.
    DPoint ToDevice(double x, double y) const {
        const XFORM& m = state_.transform;
        return DPoint{x * m.eM11 + y * m.eM21 + m.eDx + state_.viewportOrigin.x,
                      x * m.eM12 + y * m.eM22 + m.eDy + state_.viewportOrigin.y};
    }
    // Logical to device, rounded to the nearest pixel and kept in int32.
    POINT ToDevicePoint(double x, double y) const;
    // Device position of a logical point for blits, which take only the
    // transform's translation.
    POINT BlitOrigin(int x, int y) const;
    bool HasLinearTransform() const;

    // The pixels of the selected bitmap; invalid when it cannot be drawn on
    // (display contexts, monochrome bitmaps).
    PixelBuffer Target() const;
    ClipBox EffectiveClip() const;
    Painter MakePainter() const { return Painter(Target(), EffectiveClip(), state_.mixMode); }

    // What the selected brush puts on pixels; false for the null brush.
    bool BrushPaint(Paint* paint) const;

    // The dash position of the pen carried from one LineTo to the next.
    int64_t& LineStylePosition() { return lineStylePosition_; }

    DWORD ObjectType() const override { return type_ == Type::Memory ? OBJ_MEMDC : OBJ_DC; }

private:
    Type type_;
    DcState state_;
    std::vector<DcState> saved_;
    int64_t lineStylePosition_ = 0;
};

std::shared_ptr<DeviceContext> FindDc(HDC hdc);

// Stock objects by GetStockObject index, and the 1 x 1 monochrome bitmap
// every new memory DC starts with.
ObjectRef StockObject(int index);
std::shared_ptr<Bitmap> DefaultBitmap();

}  // namespace korvel::gdil

#endif

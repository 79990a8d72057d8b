// Rectangular regions: what clipping and the clip-saving calls need.
#ifndef KORVEL_PLATFORM_GDIL_REGION_H
#define KORVEL_PLATFORM_GDIL_REGION_H

#include "platform/gdil/GdiObject.h"

namespace korvel::gdil {

class Region final : public GdiObject {
public:
    explicit Region(const RECT& rect) : GdiObject(ObjectKind::Region), rect_(Normalised(rect)) {}

    const RECT& Rect() const { return rect_; }
    void SetRect(const RECT& rect) { rect_ = Normalised(rect); }
    // NULLREGION or SIMPLEREGION.
    int Complexity() const;

    DWORD ObjectType() const override { return OBJ_REGION; }

    // Corners put in order; an empty rectangle becomes (0, 0, 0, 0).
    static RECT Normalised(const RECT& rect);

private:
    RECT rect_;
};

}  // namespace korvel::gdil

#endif

/*
 * Implements the region calls on regions that are each a single rectangle. The calls turn handles
 * into Region objects through HandleTable and report failure when a needed lookup gives nothing.
 * Each stored rectangle passes through Normalised, in the constructor or in SetRect, so Complexity
 * only has to ask whether it has any area.
 */
#include "platform/gdil/Region.h"

#include <algorithm>

namespace korvel::gdil {

RECT Region::Normalised(const RECT& rect) {
    RECT r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
           std::max(rect.top, rect.bottom)};
    // A rectangle without width or height loses its position too: (10, 5, 10, 20) becomes all
    // zeros, so GetRgnBox reports the same box for each empty region.
    if (r.left == r.right || r.top == r.bottom) return RECT{0, 0, 0, 0};
    return r;
}

int Region::Complexity() const {
    return rect_.right > rect_.left && rect_.bottom > rect_.top ? SIMPLEREGION : NULLREGION;
}

}  // namespace korvel::gdil

using korvel::gdil::HandleTable;
using korvel::gdil::ObjectKind;
using korvel::gdil::Region;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return korvel::gdil::Register<HRGN>(std::make_shared<Region>(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN hregion, int left, int top, int right, int bottom) {
    auto region = HandleTable::FindAs<Region>(hregion, ObjectKind::Region);
    if (!region) return 0;
    region->SetRect(RECT{left, top, right, bottom});
    return 1;
}

int GetRgnBox(HRGN hregion, RECT* rect) {
    auto region = HandleTable::FindAs<Region>(hregion, ObjectKind::Region);
    if (!region || !rect) return ERROR;
    *rect = region->Rect();
    return region->Complexity();
}

int CombineRgn(HRGN target, HRGN source1, HRGN source2, int mode) {
    auto out = HandleTable::FindAs<Region>(target, ObjectKind::Region);
    auto a = HandleTable::FindAs<Region>(source1, ObjectKind::Region);
    if (!out || !a) return ERROR;
    // Copying is settled before source2 is looked up, so that handle may be null or stale in this
    // mode.
    if (mode == RGN_COPY) {
        out->SetRect(a->Rect());
        return out->Complexity();
    }
    auto b = HandleTable::FindAs<Region>(source2, ObjectKind::Region);
    // Only intersections keep a region rectangular.
    if (mode != RGN_AND || !b) return ERROR;
    RECT r;
    // Disjoint sources are no error: IntersectRect zeroes r and the result is NULLREGION. r is
    // filled on both outcomes, as none of the pointers is null here, and being a local it lets
    // target be one of the sources.
    IntersectRect(&r, &a->Rect(), &b->Rect());
    out->SetRect(r);
    return out->Complexity();
}

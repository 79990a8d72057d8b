// DC attributes: modes and colours, the world transform, the viewport
// origin and the clip rectangle.
#include "platform/gdil/DeviceContext.h"
#include "platform/gdil/Region.h"

#include <algorithm>
#include <cmath>

using korvel::gdil::DeviceContext;
using korvel::gdil::DPoint;
using korvel::gdil::FindDc;
using korvel::gdil::HandleTable;
using korvel::gdil::ObjectKind;
using korvel::gdil::Region;

namespace {

// Reads or replaces one attribute; `valid` guards the new value.
template <class T, class Member, class Valid>
T Exchange(HDC hdc, Member member, T value, T failure, Valid valid) {
    // An unknown context and a refused value both return `failure` and leave the state as it was.
    // The validator sees the new value alone; a check that also depends on other state, as in
    // SetGraphicsMode, has to be written out.
    auto dc = FindDc(hdc);
    if (!dc || !valid(value)) return failure;
    T previous = dc->State().*member;
    dc->State().*member = value;
    return previous;
}

// Callers pass the same failure value here as in the matching setter.
template <class T, class Member>
T Read(HDC hdc, Member member, T failure) {
    auto dc = FindDc(hdc);
    return dc ? dc->State().*member : failure;
}

using State = korvel::gdil::DcState;

// The translation of `a` passes through the 2x2 part of `b` before b's own translation is added,
// which is why the order of the arguments matters.
XFORM Multiply(const XFORM& a, const XFORM& b) {
    // a then b, points as row vectors.
    XFORM r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return r;
}

// Accepts finite matrices that can be inverted. With rows (2, 4) and (1, 2) the determinant is 2*2
// - 4*1 = 0 and the matrix is refused; GetClipBox divides by this determinant.
bool Usable(const XFORM& m) {
    float values[] = {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return m.eM11 * m.eM22 - m.eM12 * m.eM21 != 0;
}

// The comparison is exact, so a transform multiplied back to almost 1 does not count. MWT_IDENTITY
// stores the exact values.
bool IsIdentity(const XFORM& m) {
    return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 && m.eDy == 0;
}

// The device bounding box of a logical rectangle.
RECT DeviceBox(const DeviceContext& dc, int left, int top, int right, int bottom) {
    // All four corners are needed because a rotation changes which one is outermost. With x' = -y
    // and y' = x, the rectangle (0, 0, 10, 20) becomes (-20, 0, 0, 10), given a viewport origin of
    // zero.
    POINT corners[4] = {dc.ToDevicePoint(left, top), dc.ToDevicePoint(right, top), dc.ToDevicePoint(right, bottom),
                        dc.ToDevicePoint(left, bottom)};
    // Starting from a real corner rather than zeros keeps the origin out of the box when the
    // rectangle lies away from it.
    RECT box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINT& p : corners) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
    return Exchange(hdc, &State::bkMode, mode, 0, [](int m) { return m == TRANSPARENT || m == OPAQUE; });
}
int GetBkMode(HDC hdc) { return Read(hdc, &State::bkMode, 0); }

// The colour is masked before it is stored, so a colour set here can't be mistaken for CLR_INVALID
// when it is returned later.
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &State::bkColor, color & 0xFFFFFF, CLR_INVALID, [](COLORREF) { return true; });
}
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &State::bkColor, CLR_INVALID); }

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &State::textColor, color & 0xFFFFFF, CLR_INVALID, [](COLORREF) { return true; });
}
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &State::textColor, CLR_INVALID); }

UINT SetTextAlign(HDC hdc, UINT align) {
    return Exchange(hdc, &State::textAlign, align, GDI_ERROR, [](UINT) { return true; });
}
UINT GetTextAlign(HDC hdc) { return Read(hdc, &State::textAlign, GDI_ERROR); }

// The valid modes start at 1, which leaves 0 free to mean failure.
int SetROP2(HDC hdc, int mode) {
    return Exchange(hdc, &State::mixMode, mode, 0, [](int m) { return m >= R2_BLACK && m <= R2_WHITE; });
}
int GetROP2(HDC hdc) { return Read(hdc, &State::mixMode, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
    return Exchange(hdc, &State::stretchMode, mode, 0, [](int m) { return m >= BLACKONWHITE && m <= HALFTONE; });
}
int GetStretchBltMode(HDC hdc) { return Read(hdc, &State::stretchMode, 0); }

int SetGraphicsMode(HDC hdc, int mode) {
    auto dc = FindDc(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
    // Back to compatible mode only from the identity transform, so no
    // figure is drawn with a transform the mode says is not there.
    if (mode == GM_COMPATIBLE && !IsIdentity(dc->State().transform)) return 0;
    int previous = dc->State().graphicsMode;
    dc->State().graphicsMode = mode;
    return previous;
}
int GetGraphicsMode(HDC hdc) { return Read(hdc, &State::graphicsMode, 0); }

BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
    auto dc = FindDc(hdc);
    // The null test must come before Usable, which dereferences the pointer. In compatible mode
    // the call is refused, which upholds the rule SetGraphicsMode keeps from the other side.
    if (!dc || !xform || dc->State().graphicsMode != GM_ADVANCED || !Usable(*xform)) return 0;
    dc->State().transform = *xform;
    return 1;
}

BOOL GetWorldTransform(HDC hdc, XFORM* xform) {
    auto dc = FindDc(hdc);
    if (!dc || !xform) return 0;
    *xform = dc->State().transform;
    return 1;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
    auto dc = FindDc(hdc);
    if (!dc || dc->State().graphicsMode != GM_ADVANCED) return 0;
    XFORM& current = dc->State().transform;
    // Handled before `xform` is checked, because a reset ignores it and callers may pass null.
    if (mode == MWT_IDENTITY) {
        current = XFORM{1, 0, 0, 1, 0, 0};
        return 1;
    }
    if (!xform || (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY)) return 0;
    // Left multiplication applies the new matrix first, right multiplication applies it last. If
    // the current transform shifts x by 10 and the new one doubles it, x = 3 becomes 3*2 + 10 = 16
    // with the left form and (3 + 10)*2 = 26 with the right.
    XFORM result = mode == MWT_LEFTMULTIPLY ? Multiply(*xform, current) : Multiply(current, *xform);
    // The product is tested, not the input, since two finite matrices can still overflow when
    // multiplied. `current` is replaced only after the test, so a refused call changes nothing.
    if (!Usable(result)) return 0;
    current = result;
    return 1;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    // Copied out before the overwrite, since the caller wants the old origin.
    if (previous) *previous = dc->State().viewportOrigin;
    dc->State().viewportOrigin = POINT{x, y};
    return 1;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
    auto dc = FindDc(hdc);
    if (!dc || !origin) return 0;
    *origin = dc->State().viewportOrigin;
    return 1;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    // This is a reference into the state, so the old value has to be copied to `previous` before
    // the additions below.
    POINT& origin = dc->State().viewportOrigin;
    if (previous) *previous = origin;
    // Overflow of a signed 32-bit sum would be undefined, so the addition is done in 64 bits and
    // then narrowed.
    origin.x = static_cast<LONG>(static_cast<int64_t>(origin.x) + dx);
    origin.y = static_cast<LONG>(static_cast<int64_t>(origin.y) + dy);
    return 1;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    auto dc = FindDc(hdc);
    // A null array is accepted when the count is zero; the call then succeeds without touching
    // anything.
    if (!dc || (!points && count > 0) || count < 0) return 0;
    for (int i = 0; i < count; ++i) points[i] = dc->ToDevicePoint(points[i].x, points[i].y);
    return 1;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc) return ERROR;
    // The box is turned into device coordinates now, so later changes to the transform or viewport
    // do not move the clip.
    RECT box = Region::Normalised(DeviceBox(*dc, left, top, right, bottom));
    auto& state = dc->State();
    // The clip can only shrink here: 0..100 cut with 50..200 leaves 50..100. Without an earlier
    // clip the new box is taken whole.
    if (state.hasClip) IntersectRect(&box, &box, &state.clip);
    // Set even when the box is empty. An empty clip lets nothing through, while no clip at all
    // leaves the whole bitmap open.
    state.hasClip = true;
    state.clip = box;
    return IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC hdc, HRGN hregion) {
    auto dc = FindDc(hdc);
    if (!dc) return ERROR;
    auto& state = dc->State();
    if (!hregion) {
        // The old rectangle stays in `clip`, so code reading it must look at `hasClip` first.
        state.hasClip = false;
        return SIMPLEREGION;
    }
    auto region = HandleTable::FindAs<Region>(hregion, ObjectKind::Region);
    if (!region) return ERROR;
    // Regions are in device coordinates: the viewport does not move them.
    state.hasClip = true;
    state.clip = region->Rect();
    return region->Complexity();
}

int GetClipRgn(HDC hdc, HRGN hregion) {
    auto dc = FindDc(hdc);
    auto region = HandleTable::FindAs<Region>(hregion, ObjectKind::Region);
    // The results differ: -1 for a bad handle, 0 for a context without a clip, in which case the
    // region is left alone, and 1 once the region has been filled.
    if (!dc || !region) return -1;
    if (!dc->State().hasClip) return 0;
    region->SetRect(dc->State().clip);
    return 1;
}

int GetClipBox(HDC hdc, RECT* rect) {
    auto dc = FindDc(hdc);
    if (!dc || !rect) return ERROR;
    // This includes the bounds of the selected bitmap, so a box comes back even if no clip was
    // ever set.
    korvel::gdil::ClipBox box = dc->EffectiveClip();
    if (box.Empty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Back to logical coordinates through the inverse of the mapping.
    const XFORM& m = dc->State().transform;
    POINT origin = dc->State().viewportOrigin;
    // Not zero, because both functions that set a transform refuse a matrix without an inverse.
    double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
    auto toLogical = [&](double dx, double dy) {
        // The shifts were applied last, so they are undone first; the inverse 2x2 matrix follows.
        // With a scale of 2 and an origin of 10, device x = 30 gives 20*2/4 = 10.
        double x = dx - origin.x - m.eDx;
        double y = dy - origin.y - m.eDy;
        return DPoint{(x * m.eM22 - y * m.eM21) / det, (y * m.eM11 - x * m.eM12) / det};
    };
    DPoint corners[4] = {toLogical(box.left, box.top), toLogical(box.right, box.top),
                         toLogical(box.right, box.bottom), toLogical(box.left, box.bottom)};
    // The result is rounded outward below, so the logical box never cuts off part of the clip:
    // 3.2..7.1 becomes 3..8.
    double l = corners[0].x, t = corners[0].y, r = l, b = t;
    for (const DPoint& p : corners) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    *rect = RECT{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(t)), static_cast<LONG>(std::ceil(r)),
                 static_cast<LONG>(std::ceil(b))};
    return SIMPLEREGION;
}

/*
 * Holds the drawing state of device contexts and the handle calls that work on it. A call looks
 * its handle up through FindDc or the handle table, gives its failure value if that finds nothing,
 * and otherwise reads or changes the context's DcState. The state refers to selected objects by
 * shared pointer, so a pen or brush removed from the handle table lives on while a context, or a
 * saved copy of its state, still uses it. EffectiveClip and BrushPaint turn the state into pixel
 * limits and a paint.
 */
#include "platform/gdil/DeviceContext.h"

#include "platform/gdil/DrawState.h"
#include "platform/gdil/Region.h"

#include <algorithm>
#include <cmath>

namespace korvel::gdil {

DeviceContext::DeviceContext(Type type) : GdiObject(ObjectKind::Dc), type_(type) {
    // The casts are unchecked, so each stock index must yield an object of the matching kind.
    state_.pen = std::static_pointer_cast<Pen>(StockObject(BLACK_PEN));
    state_.brush = std::static_pointer_cast<Brush>(StockObject(WHITE_BRUSH));
    state_.palette = std::static_pointer_cast<Palette>(StockObject(DEFAULT_PALETTE));
    if (type == Type::Memory) state_.bitmap = DefaultBitmap();
}

// Returns the new depth, so the first save gives 1, the number Restore takes to return to it. The
// copy shares the selected objects instead of duplicating them.
int DeviceContext::Save() {
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::Restore(int savedState) {
    int depth = static_cast<int>(saved_.size());
    // Negative values count back from the latest save: -1 is the latest.
    int level = savedState < 0 ? depth + 1 + savedState : savedState;
    // With three saves, -1 gives level 3 + 1 - 1 = 3 and -3 gives level 1, while -4 gives 0 and is
    // refused. Zero itself names no save.
    if (savedState == 0 || level < 1 || level > depth) return false;
    // Moving the entry out is fine because the resize drops it, along with every later save.
    // Restoring level 1 of 3 leaves the stack empty.
    state_ = std::move(saved_[static_cast<size_t>(level) - 1]);
    saved_.resize(static_cast<size_t>(level) - 1);
    return true;
}

namespace {
LONG ClampToLong(double v) {
    // Halves round up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Pixel steps
    // therefore stay even across the origin, which rounding away from zero would not give.
    double r = std::floor(v + 0.5);
    if (!(r > -2147483648.0)) return INT32_MIN;  // also NaN
    // Converting a double that does not fit the integer type is undefined, so both ends are
    // clamped before the cast.
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<LONG>(r);
}
}  // namespace

POINT DeviceContext::ToDevicePoint(double x, double y) const {
    DPoint p = ToDevice(x, y);
    return POINT{ClampToLong(p.x), ClampToLong(p.y)};
}

POINT DeviceContext::BlitOrigin(int x, int y) const {
    return ToDevicePoint(x, y);
}

// True when the 2x2 part is the identity, so there is no scaling, rotation or shear. The
// translation is not looked at: a transform that merely shifts still gives true.
bool DeviceContext::HasLinearTransform() const {
    const XFORM& m = state_.transform;
    return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1;
}

PixelBuffer DeviceContext::Target() const {
    if (!state_.bitmap) return PixelBuffer{};
    return state_.bitmap->Pixels();
}

ClipBox DeviceContext::EffectiveClip() const {
    ClipBox box;
    if (!state_.bitmap) return box;
    box.right = state_.bitmap->Width();
    box.bottom = state_.bitmap->Height();
    if (state_.hasClip) {
        // A clip outside the bitmap leaves the edges crossed: width 100 with a clip of 150..200
        // gives left 150 and right 100. Callers should test Empty() before using the box, as
        // GetClipBox does.
        box.left = std::max<int>(box.left, state_.clip.left);
        box.top = std::max<int>(box.top, state_.clip.top);
        box.right = std::min<int>(box.right, state_.clip.right);
        box.bottom = std::min<int>(box.bottom, state_.clip.bottom);
    }
    return box;
}

// Returns false and leaves `*paint` alone if there is no brush or its style has no paint, as with
// BS_NULL.
bool DeviceContext::BrushPaint(Paint* paint) const {
    const Brush* brush = state_.brush.get();
    if (!brush) return false;
    Bgr bk = BgrFromColorref(state_.bkColor);
    switch (brush->Style()) {
        case BS_SOLID: *paint = Paint::Solid(BgrFromColorref(brush->Colour())); return true;
        case BS_HATCHED: {
            // Gaps show the background colour only in opaque mode.
            std::vector<uint32_t> tile(64);
            // One 8 by 8 tile is a full period of every hatch. For HS_FDIAGONAL the entries with x
            // equal to y are set: 0, 9, 18 and so on up to 63.
            Bgr line = BgrFromColorref(brush->Colour());
            uint32_t gap = state_.bkMode == OPAQUE ? bk : Paint::kSkip;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) tile[y * 8 + x] = Brush::HatchCovers(brush->Hatch(), x, y) ? line : gap;
            *paint = Paint::Tile(8, 8, std::move(tile));
            return true;
        }
        case BS_PATTERN:
            if (!brush->MonochromeBits().empty()) {
                // Monochrome patterns: 0 bits in the text colour, 1 bits in
                // the background colour, whatever the background mode.
                Bgr text = BgrFromColorref(state_.textColor);
                const auto& bits = brush->MonochromeBits();
                std::vector<uint32_t> tile(bits.size());
                for (size_t i = 0; i < bits.size(); ++i) tile[i] = bits[i] ? bk : text;
                *paint = Paint::Tile(brush->TileWidth(), brush->TileHeight(), std::move(tile));
                return true;
            }
            // A BS_PATTERN brush made from a colour bitmap has no monochrome bits and stores its
            // pixels just as a DIB pattern does, so both share the code below.
            [[fallthrough]];
        case BS_DIBPATTERN: {
            const auto& colours = brush->Colours();
            *paint = Paint::Tile(brush->TileWidth(), brush->TileHeight(),
                                 std::vector<uint32_t>(colours.begin(), colours.end()));
            return true;
        }
        default: return false;
    }
}

// The shared pointer keeps the context alive for the whole call, even if its handle is removed
// meanwhile. Callers must test it for null.
std::shared_ptr<DeviceContext> FindDc(HDC hdc) { return HandleTable::FindAs<DeviceContext>(hdc, ObjectKind::Dc); }

bool GetDrawState(HDC hdc, DrawState* state) {
    auto dc = FindDc(hdc);
    if (!dc || !state) return false;
    const DcState& current = dc->State();
    state->pen = ToHandle<HGDIOBJ>(current.pen);
    state->brush = ToHandle<HGDIOBJ>(current.brush);
    state->viewportOrigin = current.viewportOrigin;
    state->hasClip = current.hasClip;
    state->clip = current.clip;
    return true;
}

}  // namespace korvel::gdil

using korvel::gdil::Bitmap;
using korvel::gdil::Brush;
using korvel::gdil::DeviceContext;
using korvel::gdil::FindDc;
using korvel::gdil::HandleTable;
using korvel::gdil::ObjectKind;
using korvel::gdil::ObjectRef;
using korvel::gdil::Palette;
using korvel::gdil::Pen;
using korvel::gdil::Region;
using korvel::gdil::ToHandle;

namespace {

// Widened to pointer size first, since the region calls return a small number where a handle is
// expected.
HGDIOBJ RegionResult(int value) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(value)); }

// Only `text` is folded to upper case, so `ascii` must be given in capitals. A shorter text stops
// at its terminator, which matches no letter, and the last test refuses a longer one such as
// "DISPLAYX".
bool EqualsNoCaseAscii(LPCWSTR text, const char* ascii) {
    if (!text) return false;
    for (; *ascii; ++text, ++ascii) {
        char16_t c = *text;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(*ascii)) return false;
    }
    return *text == 0;
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData) {
    // The driver name alone decides; the other arguments are not read.
    if (!EqualsNoCaseAscii(driver, "DISPLAY")) return nullptr;
    return korvel::gdil::Register<HDC>(std::make_shared<DeviceContext>(DeviceContext::Type::Display));
}

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle is allowed, but any other must name a context. Nothing is copied from it: the
    // new context starts with the defaults.
    if (hdc && !FindDc(hdc)) return nullptr;
    return korvel::gdil::Register<HDC>(std::make_shared<DeviceContext>(DeviceContext::Type::Memory));
}

BOOL DeleteDC(HDC hdc) {
    // Without this check the handle of a pen or bitmap could be removed through this call.
    if (!FindDc(hdc)) return 0;
    return HandleTable::Remove(hdc) ? 1 : 0;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!FindDc(hdc)) return 0;
    // Every context describes the same virtual display; 72 dpi is what map
    // scales are computed with.
    switch (index) {
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZRES: return 1920;
        case VERTRES: return 1080;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 72;
        default: return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = FindDc(hdc);
    ObjectRef selected = HandleTable::Find(object);
    if (!dc || !selected) return nullptr;
    auto& state = dc->State();
    switch (selected->Kind()) {
        case ObjectKind::Pen: {
            // The handle of the old object is taken before the assignment, which may release the
            // context's last reference to it. The other cases keep the same order.
            HGDIOBJ previous = ToHandle<HGDIOBJ>(state.pen);
            state.pen = std::static_pointer_cast<Pen>(selected);
            return previous;
        }
        case ObjectKind::Brush: {
            HGDIOBJ previous = ToHandle<HGDIOBJ>(state.brush);
            state.brush = std::static_pointer_cast<Brush>(selected);
            return previous;
        }
        case ObjectKind::Font: {
            HGDIOBJ previous = ToHandle<HGDIOBJ>(state.font);
            state.font = selected;
            return previous;
        }
        case ObjectKind::Bitmap: {
            // A display context has no bitmap to swap, so only memory contexts accept one.
            if (dc->GetType() != DeviceContext::Type::Memory) return nullptr;
            HGDIOBJ previous = ToHandle<HGDIOBJ>(state.bitmap);
            state.bitmap = std::static_pointer_cast<Bitmap>(selected);
            return previous;
        }
        case ObjectKind::Region: {
            // Regions do not follow the usual pattern: the clip is replaced and the region's
            // complexity comes back instead of the previous object. ERROR is 0 and would look like
            // a null handle, so it is turned into -1.
            int result = SelectClipRgn(hdc, static_cast<HRGN>(object));
            return result == ERROR ? reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)) : RegionResult(result);
        }
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDc(hdc);
    if (!dc) return nullptr;
    const auto& state = dc->State();
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return ToHandle<HGDIOBJ>(state.pen);
        case OBJ_BRUSH: return ToHandle<HGDIOBJ>(state.brush);
        case OBJ_FONT: return ToHandle<HGDIOBJ>(state.font);
        case OBJ_BITMAP: return ToHandle<HGDIOBJ>(state.bitmap);
        case OBJ_PAL: return ToHandle<HGDIOBJ>(state.palette);
        default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    ObjectRef found = HandleTable::Find(object);
    // Contexts are refused here and have to go through DeleteDC.
    if (!found || found->Kind() == ObjectKind::Dc) return 0;
    // Stock objects are shared, as the constructor shows, so they stay in place while the caller
    // is told the call succeeded.
    if (found->IsStock()) return 1;
    // A context that still has the object selected keeps drawing with it.
    return HandleTable::Remove(object) ? 1 : 0;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
    ObjectRef found = HandleTable::Find(object);
    // A null buffer gets through with any size, because Describe then reports the size needed.
    if (!found || (buffer && size <= 0)) return 0;
    return found->Describe(size, buffer);
}

DWORD GetObjectType(HGDIOBJ object) {
    ObjectRef found = HandleTable::Find(object);
    return found ? found->ObjectType() : 0;
}

int SaveDC(HDC hdc) {
    auto dc = FindDc(hdc);
    // Zero can mean failure because a successful save returns at least 1.
    return dc ? dc->Save() : 0;
}

BOOL RestoreDC(HDC hdc, int savedState) {
    auto dc = FindDc(hdc);
    return dc && dc->Restore(savedState) ? 1 : 0;
}

BOOL GdiFlush() { return 1; }

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = FindDc(hdc);
    if (!dc) return nullptr;
    // The depth of the selected bitmap, or 32 bits; never monochrome, since
    // nothing here draws on monochrome bitmaps.
    int bits = 32;
    // A selected 24-bit bitmap gives 24 bits, while one of 8 bits gives 32.
    if (dc->State().bitmap && dc->State().bitmap->BitsPerPixel() >= 24) bits = dc->State().bitmap->BitsPerPixel();
    return korvel::gdil::Register<HBITMAP>(Bitmap::Make(width, height, bits, false));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
    auto dc = FindDc(hdc);
    // Palettes are selected through this call alone; SelectObject returns null for them.
    auto selected = HandleTable::FindAs<Palette>(palette, ObjectKind::Palette);
    if (!dc || !selected) return nullptr;
    HPALETTE previous = ToHandle<HPALETTE>(dc->State().palette);
    dc->State().palette = selected;
    return previous;
}

// Zero says that no palette entries were remapped, which differs from GDI_ERROR for a bad handle.
UINT RealizePalette(HDC hdc) { return FindDc(hdc) ? 0 : GDI_ERROR; }

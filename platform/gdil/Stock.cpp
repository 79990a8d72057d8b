// Stock objects: made once, registered so DeleteObject leaves them alone,
// and never freed.
#include "platform/gdil/DeviceContext.h"

#include <array>

namespace korvel::gdil {

namespace {

// Objects are indexed directly by their GetStockObject number. Slots that no add call fills stay
// null, and StockObject returns null for them.
struct Stock {
    std::array<ObjectRef, DEFAULT_PALETTE + 1> objects;
    std::shared_ptr<Bitmap> defaultBitmap;

    Stock() {
        auto add = [this](int index, ObjectRef object) {
            // Registration comes first because the move on the next line empties the reference.
            HandleTable::AddStock(object);
            objects[index] = std::move(object);
        };
        add(WHITE_BRUSH, Brush::Solid(0xFFFFFF));
        add(LTGRAY_BRUSH, Brush::Solid(0xC0C0C0));
        add(GRAY_BRUSH, Brush::Solid(0x808080));
        add(DKGRAY_BRUSH, Brush::Solid(0x404040));
        add(BLACK_BRUSH, Brush::Solid(0x000000));
        add(NULL_BRUSH, Brush::Null());
        add(WHITE_PEN, std::make_shared<Pen>(false, PS_SOLID, 0, 0xFFFFFF, BS_SOLID));
        add(BLACK_PEN, std::make_shared<Pen>(false, PS_SOLID, 0, 0x000000, BS_SOLID));
        add(NULL_PEN, std::make_shared<Pen>(false, PS_NULL, 0, 0x000000, BS_SOLID));
        // The default palette: black and white are all a true-colour
        // surface needs to name.
        add(DEFAULT_PALETTE, std::make_shared<Palette>(std::vector<PALETTEENTRY>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
        // Kept outside the array because it has no stock index; DefaultBitmap is the way to reach
        // it.
        defaultBitmap = Bitmap::Make(1, 1, 1, false);
        HandleTable::AddStock(defaultBitmap);
    }
};

Stock& TheStock() {
    // Built on first use, and only once even if several threads arrive together. As the pointer is
    // never deleted, stock objects remain usable while other static objects are destroyed at exit.
    static Stock* stock = new Stock;
    return *stock;
}

}  // namespace

ObjectRef StockObject(int index) {
    // DEFAULT_PALETTE is the last slot of the array, so a larger index would read past its end.
    if (index < 0 || index > DEFAULT_PALETTE) return nullptr;
    return TheStock().objects[static_cast<size_t>(index)];
}

std::shared_ptr<Bitmap> DefaultBitmap() { return TheStock().defaultBitmap; }

}  // namespace korvel::gdil

HGDIOBJ GetStockObject(int index) { return korvel::gdil::ToHandle<HGDIOBJ>(korvel::gdil::StockObject(index)); }

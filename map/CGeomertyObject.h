// One item of the Map's drawing queue: a shape drawn with a symbol's
// drawer, a text, a label, or an object that draws itself (another Map, a
// Legend). The item holds one reference on each of its counted parts;
// copies share them.
#ifndef KORVEL_MAP_CGEOMERTYOBJECT_H
#define KORVEL_MAP_CGEOMERTYOBJECT_H

#include "drawing/IDrawer.h"
#include "drawing/text/ITrueFontOut.h"
#include "geometry/IShape.h"
#include "map/IGeometryObject.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>
#include <string>

namespace korvel {

enum eGeometryItemKind : int32_t {
    kGeometryItemShape = 0,   // shape and drawer
    kGeometryItemText = 1,    // point shape, text and font
    kGeometryItemLabel = 2,   // shape, text, font and symbol size
    kGeometryItemObject = 3,  // point shape (pixels) and drawing object
};

struct CGeomertyObject {
    int32_t kind = kGeometryItemShape;
    // The Map's DrawingUnits when queued: 0 map units, 1 pixels; the
    // item is drawn only in the pass equal to it.
    int32_t units = 0;
    ComPtr<IShape> shape;
    ComPtr<IDrawer> drawer;
    ComPtr<IGeometryObject> object;
    std::u16string text;
    ComPtr<ITrueFontOut> font;
    // Pixels; labels keep clear of a marker of this size.
    int32_t symbolSize = 0;
};

}  // namespace korvel

#endif

// One item of the in-memory item store: a host's shape with its label, tag,
// symbol and font.
#ifndef KORVEL_DATASOURCES_MEMORY_SGRAPHITEM_H
#define KORVEL_DATASOURCES_MEMORY_SGRAPHITEM_H

#include <korvel/korvel.h>

#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <cstdint>
#include <string>

namespace korvel {

// Copies add references to the shape, symbol and font and copy the label
// and the tag; a tag that cannot be copied raises VariantError (and
// std::bad_alloc when memory runs out).
struct SGraphItem {
    int32_t id = 0;
    // Answers the internal IShape; may be null.
    ComPtr<ICShape> shape;
    std::u16string label;
    Variant tag;
    ComPtr<ISymbol> symbol;  // may be null
    ComPtr<ICFont> font;     // may be null
};

}  // namespace korvel

#endif

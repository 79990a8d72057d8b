/*
 * Moves shapes in and out of VARIANT byte arrays by pairing byte-level codecs with two templates.
 * EncodeInto gathers the encoded bytes in a vector before building the array, while DecodeFrom
 * passes the array's bytes straight to a parser. Both turn an unusable input into 0.
 */
#include "geometry/encoding/ShapeBlobs.h"

#include "geometry/encoding/ByteArrayVariant.h"
#include "geometry/encoding/ShapeData.h"
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"

#include <exception>
#include <vector>

namespace korvel {

namespace {

template <class Encode>
int EncodeInto(IShape* shape, VARIANT* blob, Encode encode) {
    // Runs before the null check so that a null shape also leaves VT_EMPTY. Old content is not
    // freed here, so a caller reusing a VARIANT clears it first.
    VariantInit(blob);
    if (!shape) return 0;
    try {
        std::vector<uint8_t> bytes;
        if (!encode(shape, bytes)) return 0;
        return SetByteArrayVariant(blob, bytes.data(), bytes.size()) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

template <class Parse>
int DecodeFrom(const VARIANT* blob, CShapeImpl** shape, Parse parse) {
    *shape = nullptr;
    // The parser reads through this view's pointer, so the view has to live until parse returns.
    ByteArrayView view(blob);
    if (!view.valid()) return 0;
    return parse(view.data(), view.size(), shape);
}

}  // namespace

int ShapeToShapeData(IShape* shape, VARIANT* blob) { return EncodeInto(shape, blob, ShapeToShapeDataBytes); }

int ShapeToWkb(IShape* shape, VARIANT* blob) { return EncodeInto(shape, blob, ShapeToWkbBuffer); }

int ShapeFromShapeData(const VARIANT* blob, CShapeImpl** shape) { return DecodeFrom(blob, shape, ParseShapeData); }

int ShapeFromWkb(const VARIANT* blob, CShapeImpl** shape) { return DecodeFrom(blob, shape, ParseWkbShape); }

}  // namespace korvel

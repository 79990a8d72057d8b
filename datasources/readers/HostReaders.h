// Holding and calling the readers a host supplies (see <korvel/readers.h>):
// ownership that releases each reader exactly once, the VARIANT carriers
// they arrive in, and the calls whose results need care (names into
// fixed buffers, values the library must free, rectangles in the readers'
// own order).
#ifndef KORVEL_DATASOURCES_READERS_HOSTREADERS_H
#define KORVEL_DATASOURCES_READERS_HOSTREADERS_H

#include <korvel/readers.h>

#include "geometry/DRect.h"

#include <memory>
#include <string>

namespace korvel {

// The buffer every name is read into: 100 characters and the terminator.
// Readers are told its full size, so one that writes 100 characters and a
// NUL stays inside it.
inline constexpr int32_t kReaderNameCapacity = 101;

// Calls Release once when the holder goes.
struct ReaderRelease {
    template <class Reader>
    void operator()(Reader* reader) const {
        reader->Release();
    }
};
using TableReaderPtr = std::unique_ptr<ITableReader, ReaderRelease>;
using SpatialReaderPtr = std::unique_ptr<ISpatialReader, ReaderRelease>;
using ReaderCursorPtr = std::unique_ptr<IReaderCursor, ReaderRelease>;

// Takes ownership of the reader a carrier VARIANT holds (VT_TABLEREADER or
// VT_SPATIALREADER with the pointer in byref) and empties the VARIANT, so a
// reader is owned by one holder only. Null for another type or a null
// pointer; the VARIANT is then left alone.
TableReaderPtr TakeTableReader(VARIANT* carrier);
SpatialReaderPtr TakeSpatialReader(VARIANT* carrier);

// A column or field name, cut at 100 characters whatever the reader wrote;
// empty when the reader answers false.
std::u16string ReadColumnName(ITableReader* reader, int32_t column);
std::u16string ReadFieldName(ISpatialReader* reader, int32_t index);

// A value of the reader into `value`, which is cleared first. When the
// reader answers false anything it left there is freed and `value` is
// VT_EMPTY.
bool ReadTableValue(ITableReader* reader, int32_t row, int32_t column, VARIANT* value);
bool ReadCursorValue(IReaderCursor* cursor, int32_t column, VARIANT* value);

// A rectangle in the order the readers take, and back.
[[nodiscard]] ReaderRect ToReaderRect(const DRect& rect);
[[nodiscard]] DRect FromReaderRect(const ReaderRect& rect);

// The reader's extent as a DRect; false when it has none.
bool ReadSpatialExtent(ISpatialReader* reader, DRect* extent);

}  // namespace korvel

#endif

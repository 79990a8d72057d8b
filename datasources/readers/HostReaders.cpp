/*
 * Moves host readers out of their VARIANT carriers into owning pointers, and wraps the calls to
 * them so that a failed call leaves the caller a defined result. The public functions check the
 * reader pointer, then pass the call as a lambda to a shared helper that looks after the name
 * buffer or the VARIANT.
 */
#include "datasources/readers/HostReaders.h"

namespace korvel {

namespace {

template <class Reader>
Reader* TakeCarried(VARIANT* carrier, VARTYPE type) {
    // The type must match before the cast, because byref is an untyped pointer.
    if (!carrier || carrier->vt != type || !carrier->byref) return nullptr;
    auto* reader = static_cast<Reader*>(carrier->byref);
    // Emptied so that a second take from the same carrier finds no reader.
    carrier->byref = nullptr;
    carrier->vt = VT_EMPTY;
    return reader;
}

// The name a reader wrote into a buffer of kReaderNameCapacity units. The
// last unit is forced to NUL: a reader that fills the buffer to the end
// without a terminator is not read past it.
template <class Call>
std::u16string ReadName(Call call) {
    char16_t buffer[kReaderNameCapacity] = {};
    if (!call(buffer)) return {};
    buffer[kReaderNameCapacity - 1] = u'\0';
    return std::u16string(buffer);
}

template <class Call>
bool ReadValue(VARIANT* value, Call call) {
    if (!value) return false;
    // Clearing frees what the VARIANT held, so the caller must pass an initialised one.
    VariantClear(value);
    if (call(value)) return true;
    VariantClear(value);
    return false;
}

}  // namespace

TableReaderPtr TakeTableReader(VARIANT* carrier) {
    return TableReaderPtr(TakeCarried<ITableReader>(carrier, VT_TABLEREADER));
}

SpatialReaderPtr TakeSpatialReader(VARIANT* carrier) {
    return SpatialReaderPtr(TakeCarried<ISpatialReader>(carrier, VT_SPATIALREADER));
}

std::u16string ReadColumnName(ITableReader* reader, int32_t column) {
    if (!reader) return {};
    return ReadName([&](char16_t* buffer) { return reader->GetColumnName(column, buffer, kReaderNameCapacity); });
}

std::u16string ReadFieldName(ISpatialReader* reader, int32_t index) {
    if (!reader) return {};
    return ReadName([&](char16_t* buffer) { return reader->GetFieldName(index, buffer, kReaderNameCapacity); });
}

bool ReadTableValue(ITableReader* reader, int32_t row, int32_t column, VARIANT* value) {
    if (!reader) return false;
    return ReadValue(value, [&](VARIANT* v) { return reader->GetValue(row, column, v); });
}

bool ReadCursorValue(IReaderCursor* cursor, int32_t column, VARIANT* value) {
    if (!cursor) return false;
    return ReadValue(value, [&](VARIANT* v) { return cursor->GetValue(column, v); });
}

// ReaderRect lists ymin before xmax, while the DRect constructor takes xmax before ymin. A
// rectangle with xmin 0, ymin 1, xmax 4 and ymax 3 goes out as {0, 3, 1, 4}.
ReaderRect ToReaderRect(const DRect& rect) { return ReaderRect{rect.xmin, rect.ymax, rect.ymin, rect.xmax}; }

DRect FromReaderRect(const ReaderRect& rect) { return DRect(rect.xmin, rect.ymax, rect.xmax, rect.ymin); }

bool ReadSpatialExtent(ISpatialReader* reader, DRect* extent) {
    if (!reader || !extent) return false;
    // Locals take the reader's answer, so a failed call leaves the caller's extent as it was.
    double xmin = 0, ymax = 0, xmax = 0, ymin = 0;
    if (!reader->GetExtent(&xmin, &ymax, &xmax, &ymin)) return false;
    *extent = DRect(xmin, ymax, xmax, ymin);
    return true;
}

}  // namespace korvel

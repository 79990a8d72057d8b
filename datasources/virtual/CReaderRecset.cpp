/*
 * Reads the rows of a reader's cursor as shapes and attribute values. MoveFirst and MoveNext drive
 * the cursor, and the getters read whatever row it stands on. How a shape is made depends on the
 * storage kind: from one blob column, or from separate X and Y columns. The attribute getters map
 * field numbers to columns with ColumnOf, and null values become empty text or zero except in
 * GetValue.
 */
#include "datasources/virtual/CReaderRecset.h"

#include "datasources/FiniteShape.h"
#include "datasources/TrimRight.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/ado/AdoAccess.h"
#include "datasources/virtual/ReaderShapes.h"

namespace korvel {

// `cursor` must not be null: it is moved into `cursor_` first, and the later initialisers read
// through that member, so the declaration order of the members matters.
CReaderRecset::CReaderRecset(ReaderCursorPtr cursor, CSpatialDS* source)
    : cursor_(std::move(cursor)),
      source_(source),
      storageKind_(cursor_->GetStorageKind()),
      geometryColumn_(cursor_->GetGeometryColumn()) {}

int CReaderRecset::MoveFirst() { return cursor_->MoveFirst() ? 1 : 0; }

int CReaderRecset::MoveNext() { return cursor_->MoveNext() ? 1 : 0; }

int CReaderRecset::GetShape(IShape** shape, int) {
    if (!shape) return 0;
    *shape = nullptr;
    return Guard([&] {
        if (storageKind_ == ReaderStorageShapeData || storageKind_ == ReaderStorageWkb) {
            Variant value;
            if (!ReadCursorValue(cursor_.get(), geometryColumn_, value.ptr())) return 0;
            return ShapeFromReaderBlob(value.get(), storageKind_, shape);
        }
        if (storageKind_ == ReaderStorageXY) {
            Variant x, y;
            if (!ReadCursorValue(cursor_.get(), cursor_->GetXColumn(), x.ptr()) ||
                !ReadCursorValue(cursor_.get(), cursor_->GetYColumn(), y.ptr()))
                return 0;
            return PointShapeFromValues(x.get(), y.get(), shape);
        }
        // Any other storage kind yields no shape, and GetBounds then fails too.
        return 0;
    });
}

// Builds the whole shape to measure it, so it costs as much as GetShape.
int CReaderRecset::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    ComPtr<IShape> shape;
    if (!GetShape(shape.put(), 1) || !shape) return 0;
    return FiniteBounds(shape.get(), bounds);
}

// Hands out this same object with one more reference, so the attributes follow the cursor: after
// MoveNext they show the new row.
int CReaderRecset::GetAttributes(IShapeAttr** attributes) {
    if (!attributes) return 0;
    AddRef();
    *attributes = this;
    return 1;
}

int CReaderRecset::GetString(int field, IString* text) {
    return Guard([&] {
        Variant value;
        if (!text || !ReadCursorValue(cursor_.get(), ColumnOf(field), value.ptr())) return 0;
        if (value.IsNull()) return text->SetText(u"");
        return text->SetText(TrimRight(value.ToText()).c_str());
    });
}

int CReaderRecset::GetInteger(int field, int32_t* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadCursorValue(cursor_.get(), ColumnOf(field), value.ptr())) return 0;
        *result = value.IsNull() ? 0 : value.ToInt32();
        return 1;
    });
}

int CReaderRecset::GetDouble(int field, double* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadCursorValue(cursor_.get(), ColumnOf(field), value.ptr())) return 0;
        *result = value.IsNull() ? 0.0 : value.ToDouble();
        return 1;
    });
}

int CReaderRecset::GetValue(int field, VARIANT* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadCursorValue(cursor_.get(), ColumnOf(field), value.ptr())) return 0;
        // Cleared only after the read succeeded, so a failure leaves the caller's value as it was.
        // `result` must hold an initialised VARIANT; Detach then moves the value into it without a
        // copy.
        VariantClear(result);
        *result = value.Detach();
        return 1;
    });
}

}  // namespace korvel

/*
 * Presents the rows of a table reader as records with shapes and attributes, and passes edits back
 * to the same reader. Field numbers are translated by ColumnOf on the way in, for reads and writes
 * alike, so that a hidden geometry column never shifts the data. Shapes are decoded from the
 * reader on demand and not kept. The attribute getters replace the base class's typed reads: they
 * fetch the current record's value through ReadField and let the Variant do the converting.
 */
#include "datasources/virtual/DataTableDS.h"

#include "datasources/FiniteShape.h"
#include "datasources/TrimRight.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/ado/AdoAccess.h"
#include "datasources/virtual/ReaderShapes.h"
#include "geometry/encoding/ShapeBlobs.h"

namespace korvel {

DataTableDS::DataTableDS(TableReaderPtr reader) : reader_(std::move(reader)) {
    if (!reader_) return;
    storageKind_ = reader_->GetStorageKind();
    geometryColumn_ = reader_->GetGeometryColumn();
    // Only these two storage kinds need a look at the rows; X/Y tables keep the Point default.
    if (storageKind_ == ReaderStorageShapeData || storageKind_ == ReaderStorageWkb) {
        // The first row with a shape tells the kind: rows without geometry
        // say nothing of it.
        const int rows = reader_->GetRowCount();
        // With rows Null, Null, polygon, the third sets the kind and ends the scan. A row that
        // fails to decode is skipped as well, and a table with no usable shape stays Point.
        for (int row = 0; row < rows; ++row) {
            ComPtr<IShape> shape;
            if (!DoGetShape(row, shape.put()) || !shape || shape->GetShapeType() == ShapeKind::Null) continue;
            shapeKind_ = shape->GetShapeType();
            break;
        }
    }
}

bool DataTableDS::HidesGeometry() const {
    return (storageKind_ == ReaderStorageShapeData || storageKind_ == ReaderStorageWkb) && geometryColumn_ >= 0;
}

// With the geometry in column 2 of five, fields 0 and 1 read columns 0 and 1, and fields 2 and 3
// read columns 3 and 4.
int DataTableDS::ColumnOf(int field) const { return HidesGeometry() && field >= geometryColumn_ ? field + 1 : field; }

int DataTableDS::DoGetExtent(DRect* extent) {
    *extent = DRect();
    return 1;
}

int DataTableDS::DoGetFieldCount() {
    if (!reader_) return 0;
    const int count = reader_->GetColumnCount();
    // Five columns with a hidden geometry make four fields. The test for a positive count keeps an
    // empty table from answering -1.
    return HidesGeometry() && count > 0 ? count - 1 : count;
}

int DataTableDS::DoGetFieldName(int index, IString* name) {
    if (!reader_ || !name) return 0;
    char16_t buffer[kReaderNameCapacity] = {};
    if (!reader_->GetColumnName(ColumnOf(index), buffer, kReaderNameCapacity)) return 0;
    buffer[kReaderNameCapacity - 1] = u'\0';
    return name->SetText(buffer);
}

int DataTableDS::DoGetFieldType(int index) {
    if (!reader_) return 0;
    const int type = reader_->GetColumnType(ColumnOf(index));
    return type == kReaderTextType ? FieldType::Char : type;
}

int DataTableDS::DoGetFieldWidth(int index) { return reader_ ? reader_->GetColumnWidth(ColumnOf(index)) : 0; }

int DataTableDS::DoGetFieldDecimals(int index) { return reader_ ? reader_->GetColumnDecimals(ColumnOf(index)) : 0; }

int DataTableDS::DoGetRecordCount() { return reader_ ? reader_->GetRowCount() : 0; }

int DataTableDS::DoGetShape(int record, IShape** shape) {
    if (!reader_ || !shape) return 0;
    *shape = nullptr;
    const int kind = reader_->GetStorageKind();
    if (kind == ReaderStorageShapeData || kind == ReaderStorageWkb) {
        Variant value;
        if (!ReadTableValue(reader_.get(), record, reader_->GetGeometryColumn(), value.ptr())) return 0;
        return ShapeFromReaderBlob(value.get(), kind, shape);
    }
    if (kind == ReaderStorageXY) {
        Variant x, y;
        // Both columns must be readable; one failed read gives no shape at all.
        if (!ReadTableValue(reader_.get(), record, reader_->GetXColumn(), x.ptr()) ||
            !ReadTableValue(reader_.get(), record, reader_->GetYColumn(), y.ptr()))
            return 0;
        return PointShapeFromValues(x.get(), y.get(), shape);
    }
    return 0;
}

int DataTableDS::DoGetBounds(int record, DRect* bounds) {
    ComPtr<IShape> shape;
    // Each call decodes the shape again, so asking for bounds costs as much as asking for the
    // shape.
    if (!DoGetShape(record, shape.put()) || !shape) return 0;
    return FiniteBounds(shape.get(), bounds);
}

int DataTableDS::DoGetFeatureID(int record, VARIANT* featureId) {
    // Needs a non-null, initialised VARIANT; CVirtualDS::GetFeatureID has already turned null
    // away. The ID is simply the row number.
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = record;
    return 1;
}

// The shared gate of the four getters below. They do not go through the base class's ReadTyped, so
// DoGetFieldValue has nothing to supply here.
bool DataTableDS::ReadField(int field, Variant* value) {
    if (!reader_ || !ValidCurrent() || field < 0 || field >= DoGetFieldCount()) return false;
    return ReadTableValue(reader_.get(), CurrentRecord(), ColumnOf(field), value->ptr());
}

int DataTableDS::GetString(int field, IString* text) {
    return Guard([&] {
        Variant value;
        if (!text || !ReadField(field, &value)) return 0;
        // Null becomes an empty text and still answers 1; a caller that must tell the two apart
        // has to use GetValue, which also leaves the text untrimmed.
        if (value.IsNull()) return text->SetText(u"");
        return text->SetText(TrimRight(value.ToText()).c_str());
    });
}

int DataTableDS::GetInteger(int field, int32_t* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadField(field, &value)) return 0;
        *result = value.IsNull() ? 0 : value.ToInt32();
        return 1;
    });
}

int DataTableDS::GetDouble(int field, double* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadField(field, &value)) return 0;
        *result = value.IsNull() ? 0.0 : value.ToDouble();
        return 1;
    });
}

int DataTableDS::GetValue(int field, VARIANT* result) {
    return Guard([&] {
        Variant value;
        if (!result || !ReadField(field, &value)) return 0;
        VariantClear(result);
        *result = value.Detach();
        return 1;
    });
}

int DataTableDS::SetShape(int record, IShape* shape) {
    return Guard([&] {
        if (!reader_ || !shape) return 0;
        const int kind = reader_->GetStorageKind();
        if (kind == ReaderStorageShapeData || kind == ReaderStorageWkb) {
            Variant blob;
            // The shape is encoded completely before the reader is touched, so one that cannot be
            // encoded leaves the row as it was.
            if (!(kind == ReaderStorageShapeData ? ShapeToShapeData(shape, blob.ptr()) : ShapeToWkb(shape, blob.ptr())))
                return 0;
            return reader_->SetValue(record, reader_->GetGeometryColumn(), &blob.get()) ? 1 : 0;
        }
        if (kind == ReaderStorageXY) {
            CPointFloat64 centre{};
            // Two columns can hold only a point, so any other shape is reduced to its centre.
            if (!shape->GetCenter(&centre)) return 0;
            const Variant x(centre.x), y(centre.y);
            if (!reader_->SetValue(record, reader_->GetXColumn(), &x.get())) return 0;
            return reader_->SetValue(record, reader_->GetYColumn(), &y.get()) ? 1 : 0;
        }
        // Other storage kinds have no place for a shape: nothing is written, and the answer is 1.
        return 1;
    });
}

int DataTableDS::SetFieldValue(int record, int field, const VARIANT* value) {
    // Writes to the given record, whatever the current one is; ColumnOf keeps the field number in
    // line with what ReadField reads.
    return Guard([&] { return reader_ && value && reader_->SetValue(record, ColumnOf(field), value) ? 1 : 0; });
}

int DataTableDS::Update() {
    return Guard([&] { return reader_ && reader_->Update() ? 1 : 0; });
}

int DataTableDS::Delete(int record) {
    return Guard([&] { return reader_ && reader_->Delete(record) ? 1 : 0; });
}

int DataTableDS::FindRelatedRow(IShapeAttr* source, int sourceField, int tableField, IShapeAttr** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_ || !source) return 0;
        Variant key;
        // The key is read as a VARIANT, so it reaches FindRow in the type the source gives it.
        if (!source->GetValue(sourceField, key.Out())) return 0;
        const int32_t row = reader_->FindRow(ColumnOf(tableField), &key.get());
        if (row < 0) return 0;
        // Moves this source's current record to the found row, so attribute objects handed out
        // earlier now answer for that row too.
        return GetAttributes(row, result);
    });
}

}  // namespace korvel

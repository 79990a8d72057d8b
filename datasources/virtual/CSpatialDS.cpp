#include "datasources/virtual/CSpatialDS.h"

#include "datasources/CPointShape.h"
#include "datasources/SearchArgs.h"
#include "datasources/ado/AdoAccess.h"
#include "datasources/cursors/RegionSearch.h"
#include "datasources/virtual/DataTableDS.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/encoding/ShapeBlobs.h"

namespace korvel {

namespace {

template <class Body>
int Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

std::u16string TrimRight(std::u16string text) {
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                             text.back() == u'\n'))
        text.pop_back();
    return text;
}

}  // namespace

CSpatialDS::CSpatialDS(SpatialReaderPtr reader) : reader_(std::move(reader)) {
    if (!reader_) return;
    ICoordSys* system = nullptr;
    if (reader_->GetCoordSys(&system) && system) {
        SetCoordSys(system);
        system->Release();
    }
}

int CSpatialDS::GetShapeKind() { return reader_ ? reader_->GetShapeKind() : ShapeKind::Null; }

int CSpatialDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = DRect();
    if (reader_ && !ReadSpatialExtent(reader_.get(), extent)) *extent = DRect();
    return 1;
}

int CSpatialDS::WrapTable(ITableReader* table, IRecset** result) {
    TableReaderPtr owned(table);
    if (!owned) return 0;
    ComPtr<DataTableDS> wrapped(new DataTableDS(std::move(owned)));
    return wrapped->GetAllRecords(result);
}

int CSpatialDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_) return 0;
        const ReaderRect rect = ToReaderRect(query);
        ITableReader* table = nullptr;
        if (!reader_->Query(&rect, nullptr, &table)) {
            // A reader that answers false and still hands out a table
            // would leak it: it is released all the same.
            if (table) table->Release();
            return 0;
        }
        return WrapTable(table, result);
    });
}

int CSpatialDS::SearchRectForDraw(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_) return 0;
        if (reader_->QueriesReturnTables()) return SearchRect(query, result);
        const ReaderRect rect = ToReaderRect(query);
        IReaderCursor* cursor = nullptr;
        const bool ok = reader_->QueryCursor(&rect, &cursor);
        ReaderCursorPtr owned(cursor);
        if (!ok || !owned) return 0;
        *result = ComPtr<IRecset>(new CReaderRecset(std::move(owned), this)).detach();
        return 1;
    });
}

int CSpatialDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_) return 0;
        ReaderRect rect{};
        const ReaderRect* rectArg = nullptr;
        if (args.region) {
            DRect bounds;
            args.region->GetBounds(&bounds);
            rect = ToReaderRect(bounds);
            rectArg = &rect;
        }
        const char16_t* text = args.expressionText.empty() ? nullptr : args.expressionText.c_str();
        ITableReader* table = nullptr;
        if (!reader_->Query(rectArg, text, &table)) {
            if (table) table->Release();
            return 0;
        }
        TableReaderPtr owned(table);
        if (!owned) return 0;
        ComPtr<DataTableDS> wrapped(new DataTableDS(std::move(owned)));
        ComPtr<IRecset> candidates;
        if (!wrapped->GetAllRecords(candidates.put()) || !candidates) return 0;
        return RunRegionSearchOver(candidates.get(), wrapped->Access(), args, result);
    });
}

int CSpatialDS::GetAllRecords(IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_) return 0;
        ITableReader* table = nullptr;
        if (!reader_->Query(nullptr, nullptr, &table)) {
            if (table) table->Release();
            return 0;
        }
        return WrapTable(table, result);
    });
}

int CSpatialDS::GetTableRecords(IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!reader_) return 0;
        ITableReader* table = nullptr;
        if (!reader_->GetAttributeTable(&table)) {
            if (table) table->Release();
            return 0;
        }
        return WrapTable(table, result);
    });
}

int CSpatialDS::GetFieldCount() { return reader_ ? reader_->GetFieldCount() : 0; }

int CSpatialDS::GetFieldName(int index, IString* name) {
    if (!reader_ || !name) return 0;
    char16_t buffer[kReaderNameCapacity] = {};
    if (!reader_->GetFieldName(index, buffer, kReaderNameCapacity)) return 0;
    buffer[kReaderNameCapacity - 1] = u'\0';
    return name->SetText(buffer);
}

int CSpatialDS::GetFieldWidth(int index) { return reader_ ? reader_->GetFieldWidth(index) : 0; }

int CSpatialDS::GetFieldDecimals(int index) { return reader_ ? reader_->GetFieldDecimals(index) : 0; }

int CSpatialDS::GetFieldType(int index) {
    if (!reader_) return 0;
    const int type = reader_->GetFieldType(index);
    return type == kReaderTextType ? FieldType::Char : type;
}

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
            CShapeImpl* decoded = nullptr;
            const int ok = storageKind_ == ReaderStorageShapeData ? ShapeFromShapeData(&value.get(), &decoded)
                                                                  : ShapeFromWkb(&value.get(), &decoded);
            if (!ok || !decoded) return 0;
            *shape = decoded;
            return 1;
        }
        if (storageKind_ == ReaderStorageXY) {
            Variant x, y;
            if (!ReadCursorValue(cursor_.get(), cursor_->GetXColumn(), x.ptr()) ||
                !ReadCursorValue(cursor_.get(), cursor_->GetYColumn(), y.ptr()))
                return 0;
            double px = 0, py = 0;
            if (!PointFromValues(x.get(), y.get(), &px, &py)) return 0;
            *shape = ComPtr<IShape>(new CPointShape(px, py)).detach();
            return 1;
        }
        return 0;
    });
}

int CReaderRecset::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    ComPtr<IShape> shape;
    if (!GetShape(shape.put(), 1) || !shape) return 0;
    return shape->GetExtent(bounds);
}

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
        VariantClear(result);
        *result = value.Detach();
        return 1;
    });
}

}  // namespace korvel

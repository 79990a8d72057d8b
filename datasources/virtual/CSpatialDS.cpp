/*
 * Answers searches over a spatial reader by turning a request into a reader call and the table
 * that comes back into a recordset. Rectangle, all-record and attribute-table requests share
 * WrapTable; a region search wraps its table itself, because its second pass also needs the
 * wrapper's record access. A draw search asks for a cursor unless the reader's queries return
 * tables, in which case it goes through SearchRect. The search methods clear *result before
 * anything can fail.
 */
#include "datasources/virtual/CSpatialDS.h"
#include "datasources/virtual/CReaderRecset.h"

#include "datasources/SearchArgs.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/cursors/RegionSearch.h"
#include "datasources/virtual/DataTableDS.h"
#include "geometry/coordsys/ICoordSys.h"

namespace korvel {

CSpatialDS::CSpatialDS(SpatialReaderPtr reader) : reader_(std::move(reader)) {
    if (!reader_) return;
    ICoordSys* system = nullptr;
    // The coordinate system arrives with a reference, given back only after SetCoordSys has had
    // the pointer.
    if (reader_->GetCoordSys(&system) && system) {
        SetCoordSys(system);
        system->Release();
    }
}

int CSpatialDS::GetShapeKind() { return reader_ ? reader_->GetShapeKind() : ShapeKind::Null; }

int CSpatialDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = DRect();
    // A failed read may have left half a rectangle behind, so the extent is reset; the answer is
    // still 1.
    if (reader_ && !ReadSpatialExtent(reader_.get(), extent)) *extent = DRect();
    return 1;
}

int CSpatialDS::WrapTable(ITableReader* table, IRecset** result) {
    // Owned from the first line, so a throw while the wrapper is made still releases the table. A
    // query that succeeds with a null table ends in 0.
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
        // The cursor is owned before `ok` is tested, so one handed out along with a false answer
        // is released too.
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
        // Stays null without a region, which asks the reader for no rectangle limit. `rect` is
        // declared outside the branch because the pointer must stay valid through Query.
        const ReaderRect* rectArg = nullptr;
        if (args.region) {
            DRect bounds;
            args.region->GetBounds(&bounds);
            rect = ToReaderRect(bounds);
            rectArg = &rect;
        }
        // An empty expression goes to the reader as a null pointer, the same as the unfiltered
        // queries pass.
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
        // The reader only saw the region's bounding rectangle, which can cover records outside the
        // region, so the candidates go on with the full arguments.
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
    // The last slot is forced to zero, so a name that fills the whole buffer loses its last
    // character instead of running on.
    buffer[kReaderNameCapacity - 1] = u'\0';
    return name->SetText(buffer);
}

int CSpatialDS::GetFieldWidth(int index) { return reader_ ? reader_->GetFieldWidth(index) : 0; }

int CSpatialDS::GetFieldDecimals(int index) { return reader_ ? reader_->GetFieldDecimals(index) : 0; }

int CSpatialDS::GetFieldType(int index) {
    if (!reader_) return 0;
    const int type = reader_->GetFieldType(index);
    // Only the reader's text code is translated; other codes pass through unchanged.
    return type == kReaderTextType ? FieldType::Char : type;
}

}  // namespace korvel

// Host readers as a host would write them, over the rows of a SQLite query:
// a table reader (any storage kind), a forward cursor and a spatial reader
// that answers rectangle queries with new tables or cursors. Values are
// handed out with the library's SysAllocString and SafeArrayCreate.
//
// Every reader counts its Release in a shared counter, so a test can check
// that the library releases each reader it was given exactly once; a
// reader can be told to fail its GetValue after some calls.
#ifndef KORVEL_TESTS_SUPPORT_SQLITEREADERS_H
#define KORVEL_TESTS_SUPPORT_SQLITEREADERS_H

#include <korvel/readers.h>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geometry/DRect.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"

namespace korvel::testsupport {

// These readers hand the library the rows of one SQLite query from memory. LoadRows runs the query
// to its end and keeps each cell as a Variant, with a bounding rectangle per row worked out by
// WkbBounds. SqliteSpatial answers a rectangle query by copying the rows whose bounds meet it into
// a new SqliteTable or SqliteCursor, while its attribute table shares its own rows. The readers
// made for a test write to one ReaderLog through a plain pointer, so the log must outlive them.
// Each reader deletes itself in Release, so it has to be made with new.
struct ReaderLog {
    int created = 0;
    int released = 0;
    int valueCalls = 0;
    int failValuesAfter = -1;  // GetValue answers false once this many calls were made
    std::vector<ReaderRect> rects;
    std::vector<std::u16string> filters;  // "(null)" for a null filter
};

// Names and types run parallel by column, rows and bounds by row. Code that adds or removes a row
// must do the same to bounds, or rectangle queries would test a row against another row's
// rectangle.
struct SqliteRows {
    std::vector<std::u16string> names;
    std::vector<int32_t> types;  // 2 integer, 3 double, 100 text, 0 other
    std::vector<std::vector<Variant>> rows;
    std::vector<DRect> bounds;   // of the geometry column, by row
};

// The bounds of a 2-D WKB point, line, polygon or multi-geometry.
inline bool WkbBounds(const uint8_t* p, size_t n, size_t* at, DRect* r) {
    // Reads a 32-bit number at *at and moves past it only on success. The swap for big-endian data
    // assumes a little-endian host.
    auto u32 = [&](uint32_t* v, bool little) {
        if (*at + 4 > n) return false;
        uint8_t b[4];
        std::memcpy(b, p + *at, 4);
        if (!little) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        std::memcpy(v, b, 4);
        *at += 4;
        return true;
    };
    // Takes 16 bytes, x then y, and grows the rectangle. Points read before a later failure stay
    // in it.
    auto point = [&](bool little) {
        if (*at + 16 > n) return false;
        double xy[2];
        for (int k = 0; k < 2; ++k) {
            uint8_t b[8];
            std::memcpy(b, p + *at + 8 * k, 8);
            if (!little) for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
            std::memcpy(&xy[k], b, 8);
        }
        *at += 16;
        r->ExtendToPoint({xy[0], xy[1]});
        return true;
    };
    if (*at >= n) return false;
    // Byte order 1 means little-endian; any other value is read as big-endian.
    const bool little = p[(*at)++] == 1;
    uint32_t type = 0, count = 0;
    if (!u32(&type, little)) return false;
    // Only the plain 2-D codes 1 to 6 are accepted. A point with Z, coded 1001 in ISO WKB, falls
    // to the default and fails, since its coordinates would not be 16 bytes long.
    switch (type) {
        case 1: return point(little);
        case 2:
            if (!u32(&count, little)) return false;
            for (uint32_t i = 0; i < count; ++i) if (!point(little)) return false;
            return true;
        case 3: {
            if (!u32(&count, little)) return false;
            // Each ring carries its own point count ahead of its points.
            for (uint32_t ring = 0; ring < count; ++ring) {
                uint32_t points = 0;
                if (!u32(&points, little)) return false;
                for (uint32_t i = 0; i < points; ++i) if (!point(little)) return false;
            }
            return true;
        }
        case 4: case 5: case 6:
            if (!u32(&count, little)) return false;
            // Each part of a multi-geometry is a complete WKB value with its own byte order and
            // type, so the function calls itself. The shared *at carries the position from one
            // part to the next.
            for (uint32_t i = 0; i < count; ++i) if (!WkbBounds(p, n, at, r)) return false;
            return true;
        default: return false;
    }
}

// The rows of `sql`; column `geometry` (or -1) holds WKB whose bounds are
// kept.
inline SqliteRows LoadRows(const std::string& db, const std::string& sql, int geometry) {
    SqliteRows out;
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr);
    // The column count is known once the statement is prepared, so names and types are filled even
    // when the query yields no rows.
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c) {
        out.names.push_back(FromUtf8(sqlite3_column_name(st, c)));
        // SQLite gives a declared type only for a column taken straight from a table. An
        // expression such as ST_X(geometry) has none and gets type 0, while VARCHAR(80) gets 100
        // and BIGINT gets 2.
        const char* decl = sqlite3_column_decltype(st, c);
        const std::string d = decl ? decl : "";
        out.types.push_back(d.find("INT") != std::string::npos                                      ? 2
                            : d.find("FLOAT") != std::string::npos || d.find("REAL") != std::string::npos ? 3
                            : d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos  ? 100
                                                                                                        : 0);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Variant> row;
        DRect bounds;
        for (int c = 0; c < columns; ++c) {
            // The stored type of each cell decides its Variant, not the declared type of the
            // column, so the two can differ. Integers are narrowed to 32 bits and must fit.
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.emplace_back(static_cast<int32_t>(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                    row.emplace_back(FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                    break;
                case SQLITE_BLOB: {
                    const int n = sqlite3_column_bytes(st, c);
                    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, c));
                    // The bytes are copied because SQLite's blob pointer is valid only until the
                    // statement steps on or is finalized.
                    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
                    std::memcpy(array->pvData, bytes, static_cast<size_t>(n));
                    VARIANT v;
                    VariantInit(&v);
                    v.vt = VT_ARRAY | VT_UI1;
                    v.parray = array;
                    row.push_back(Variant::Attach(v));
                    // The result of WkbBounds is not kept: a geometry it cannot read still gives a
                    // row, with whatever bounds were gathered up to that point.
                    if (c == geometry) {
                        size_t at = 0;
                        WkbBounds(bytes, static_cast<size_t>(n), &at, &bounds);
                    }
                    break;
                }
                // Only SQL NULL is left here, as SQLite has five storage types.
                default: {
                    VARIANT v;
                    VariantInit(&v);
                    v.vt = VT_NULL;
                    row.push_back(Variant::Attach(v));
                }
            }
        }
        out.rows.push_back(std::move(row));
        // Pushed for every row, with or without geometry, to keep bounds in step with rows.
        out.bounds.push_back(bounds);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return out;
}

// Edits go to the shared rows in memory, never to the database file. A table from
// GetAttributeTable edits the spatial reader's own rows, so later queries see the change; a table
// from Query edits a copy of its own.
class SqliteTable final : public ITableReader {
public:
    SqliteTable(std::shared_ptr<SqliteRows> rows, int32_t storage, int32_t geometry, int32_t x, int32_t y,
                ReaderLog* log)
        : rows_(std::move(rows)), storage_(storage), geometry_(geometry), x_(x), y_(y), log_(log) {
        ++log_->created;
    }

    int32_t GetXColumn() override { return x_; }
    int32_t GetYColumn() override { return y_; }
    int32_t GetGeometryColumn() override { return geometry_; }
    int32_t GetStorageKind() override { return storage_; }
    int32_t GetColumnCount() override { return static_cast<int32_t>(rows_->names.size()); }
    // The buffer size cch counts the terminator and must be at least 1. Longer names are cut: with
    // cch 8, "GEOMETRY" comes out as "GEOMETR".
    bool GetColumnName(int32_t column, char16_t* buffer, int32_t cch) override {
        if (!Valid(column)) return false;
        const std::u16string& name = rows_->names[static_cast<size_t>(column)];
        const size_t n = std::min(name.size(), static_cast<size_t>(cch - 1));
        std::memcpy(buffer, name.data(), n * sizeof(char16_t));
        buffer[n] = u'\0';
        return true;
    }
    int32_t GetColumnWidth(int32_t) override { return 20; }
    int32_t GetColumnDecimals(int32_t column) override { return Valid(column) && rows_->types[size_t(column)] == 3 ? 6 : 0; }
    int32_t GetColumnType(int32_t column) override { return Valid(column) ? rows_->types[size_t(column)] : 0; }
    int32_t GetRowCount() override { return static_cast<int32_t>(rows_->rows.size()); }
    bool GetValue(int32_t row, int32_t column, VARIANT* value) override {
        // Counted before the range checks, so refused calls count too, and the count runs over all
        // tables sharing the log. With failValuesAfter at 2, calls 1 and 2 are answered normally
        // and call 3 onwards returns false.
        ++log_->valueCalls;
        if (log_->failValuesAfter >= 0 && log_->valueCalls > log_->failValuesAfter) return false;
        if (row < 0 || row >= GetRowCount() || !Valid(column)) return false;
        // The caller gets a copy of its own, and later edits to the row do not reach it.
        return SUCCEEDED(VariantCopy(value, &rows_->rows[size_t(row)][size_t(column)].get()));
    }
    bool SetValue(int32_t row, int32_t column, const VARIANT* value) override {
        if (row < 0 || row >= GetRowCount() || !Valid(column)) return false;
        rows_->rows[size_t(row)][size_t(column)] = Variant(*value);
        return true;
    }
    bool Update() override { return ++updates, true; }
    bool Delete(int32_t row) override {
        if (row < 0 || row >= GetRowCount()) return false;
        // Later rows move down by one, so row numbers obtained earlier, from FindRow for instance,
        // no longer fit.
        rows_->rows.erase(rows_->rows.begin() + row);
        rows_->bounds.erase(rows_->bounds.begin() + row);
        return true;
    }
    // A linear search that returns the first match, or -1. Cells are compared as text after
    // conversion to the key's type, so an integer 5 can match a key holding the double 5.0. Nulls
    // match nothing, not even a null key.
    int32_t FindRow(int32_t column, const VARIANT* key) override {
        if (!Valid(column)) return -1;
        Variant wanted(*key);
        for (size_t r = 0; r < rows_->rows.size(); ++r) {
            // A copy, so that ChangeType leaves the stored cell as it is.
            Variant cell = rows_->rows[r][size_t(column)];
            if (cell.IsNull() || wanted.IsNull()) continue;
            if (cell.vt() != wanted.vt() && FAILED(cell.ChangeType(wanted.vt()))) continue;
            if (cell.ToText() == wanted.ToText()) return static_cast<int32_t>(r);
        }
        return -1;
    }
    void Release() override {
        ++log_->released;
        delete this;
    }

    // Counts Update calls; read it before Release, which destroys the table.
    int updates = 0;

private:
    bool Valid(int32_t column) const { return column >= 0 && static_cast<size_t>(column) < rows_->names.size(); }

    std::shared_ptr<SqliteRows> rows_;
    int32_t storage_, geometry_, x_, y_;
    ReaderLog* log_;
};

// Describes no columns (count 0, no names), yet GetValue serves any column of the rows, the
// geometry included.
class SqliteCursor final : public IReaderCursor {
public:
    SqliteCursor(std::shared_ptr<SqliteRows> rows, int32_t geometry, ReaderLog* log)
        : rows_(std::move(rows)), geometry_(geometry), log_(log) {
        ++log_->created;
    }
    int32_t GetXColumn() override { return -1; }
    int32_t GetYColumn() override { return -1; }
    int32_t GetGeometryColumn() override { return geometry_; }
    int32_t GetStorageKind() override { return ReaderStorageWkb; }
    int32_t GetColumnCount() override { return 0; }
    bool GetColumnName(int32_t, char16_t*, int32_t) override { return false; }
    int32_t GetColumnWidth(int32_t) override { return 0; }
    int32_t GetColumnDecimals(int32_t) override { return 0; }
    int32_t GetColumnType(int32_t) override { return 0; }
    bool GetValue(int32_t column, VARIANT* value) override {
        // Fails before the first move and after the last row. These calls do not touch valueCalls,
        // so failValuesAfter has no effect on cursors.
        if (row_ < 0 || size_t(row_) >= rows_->rows.size() || column < 0 || size_t(column) >= rows_->names.size())
            return false;
        return SUCCEEDED(VariantCopy(value, &rows_->rows[size_t(row_)][size_t(column)].get()));
    }
    bool MoveFirst() override { return (row_ = 0), !rows_->rows.empty(); }
    // From the starting -1 this lands on row 0, so a walk may begin with MoveNext as well as with
    // MoveFirst.
    bool MoveNext() override { return ++row_ < static_cast<int32_t>(rows_->rows.size()); }
    void Release() override {
        ++log_->released;
        delete this;
    }

private:
    std::shared_ptr<SqliteRows> rows_;
    int32_t geometry_;
    ReaderLog* log_;
    int32_t row_ = -1;
};

// Over rows whose geometry (WKB) is column `geometry`.
class SqliteSpatial final : public ISpatialReader {
public:
    SqliteSpatial(std::shared_ptr<SqliteRows> rows, int32_t geometry, int32_t kind, ReaderLog* log)
        : rows_(std::move(rows)), geometry_(geometry), kind_(kind), log_(log) {
        ++log_->created;
    }

    // Only reported through QueriesReturnTables; Query and QueryCursor both work whatever it says.
    bool returnsTables = true;
    bool hasExtent = true;

    int32_t GetShapeKind() override { return kind_; }
    bool GetCoordSys(korvel::ICoordSys** system) override {
        *system = nullptr;
        return false;
    }
    bool GetExtent(double* xmin, double* ymax, double* xmax, double* ymin) override {
        // The four outputs are left untouched in this case.
        if (!hasExtent) return false;
        DRect all;
        // Worked out anew on each call, so rows deleted through the attribute table no longer
        // count.
        for (const DRect& b : rows_->bounds) all.Union(b);
        *xmin = all.xmin, *ymax = all.ymax, *xmax = all.xmax, *ymin = all.ymin;
        return true;
    }
    bool Query(const ReaderRect* rect, const char16_t* filter, ITableReader** result) override {
        // A null rectangle selects all rows and is not logged, so rects can be shorter than
        // filters.
        if (rect) log_->rects.push_back(*rect);
        // The filter is recorded for the test to inspect but not applied to the rows.
        log_->filters.push_back(filter ? filter : u"(null)");
        *result = new SqliteTable(Select(rect), ReaderStorageWkb, geometry_, -1, -1, log_);
        return true;
    }
    bool QueryCursor(const ReaderRect* rect, IReaderCursor** result) override {
        if (rect) log_->rects.push_back(*rect);
        *result = new SqliteCursor(Select(rect), geometry_, log_);
        return true;
    }
    // Reports no geometry column or storage, though the geometry still counts among its columns.
    bool GetAttributeTable(ITableReader** result) override {
        *result = new SqliteTable(rows_, ReaderStorageNone, -1, -1, -1, log_);
        return true;
    }
    bool QueriesReturnTables() override { return returnsTables; }
    void Release() override {
        ++log_->released;
        delete this;
    }
    // Fields are the columns without the geometry, so a geometry column must exist. Field indexes
    // are not checked and must lie below this count.
    int32_t GetFieldCount() override { return static_cast<int32_t>(rows_->names.size()) - 1; }
    bool GetFieldName(int32_t index, char16_t* buffer, int32_t cch) override {
        const std::u16string& name = rows_->names[size_t(Column(index))];
        const size_t n = std::min(name.size(), size_t(cch - 1));
        std::memcpy(buffer, name.data(), n * sizeof(char16_t));
        buffer[n] = u'\0';
        return true;
    }
    int32_t GetFieldWidth(int32_t) override { return 20; }
    int32_t GetFieldDecimals(int32_t) override { return 0; }
    int32_t GetFieldType(int32_t index) override { return rows_->types[size_t(Column(index))]; }

private:
    // Skips the geometry column: with geometry_ 1, field 0 is column 0 and field 1 is column 2.
    int32_t Column(int32_t field) const { return field >= geometry_ ? field + 1 : field; }
    std::shared_ptr<SqliteRows> Select(const ReaderRect* rect) const {
        auto out = std::make_shared<SqliteRows>();
        out->names = rows_->names;
        out->types = rows_->types;
        for (size_t r = 0; r < rows_->rows.size(); ++r) {
            // Compares bounding rectangles only, so a row can be selected although its shape
            // itself misses the rectangle.
            if (rect && !RectsIntersect(rows_->bounds[r], DRect(rect->xmin, rect->ymax, rect->xmax, rect->ymin)))
                continue;
            out->rows.push_back(rows_->rows[r]);
            out->bounds.push_back(rows_->bounds[r]);
        }
        return out;
    }

    std::shared_ptr<SqliteRows> rows_;
    int32_t geometry_, kind_;
    ReaderLog* log_;
};

}  // namespace korvel::testsupport

#endif

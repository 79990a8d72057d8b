// The rows a command gave, stepped into memory when a recordset opens: the
// static snapshot behind every recordset, with exact counts and rows
// addressed by number (the bookmarks).
//
// Column types come from the declared type of the column (see
// ClassifyColumn in RowSet.cpp), values are VARIANTs of the column's type:
// integers VT_I4 (VT_DECIMAL in a column holding values beyond 32 bits),
// reals VT_R8, logicals VT_BOOL, dates VT_DATE, text VT_BSTR, binary a byte
// SAFEARRAY, NULL VT_NULL. A value that does not fit its column's type is
// kept as SQLite stored it.
#ifndef KORVEL_PLATFORM_ADO_ROWSET_H
#define KORVEL_PLATFORM_ADO_ROWSET_H

#include <korvel/automation.h>

#include "platform/ado/FindCriteria.h"
#include "platform/comrt/VariantValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace korvel {

struct AdoColumn {
    std::u16string name;
    int32_t type = 0;  // DataTypeEnum
    int32_t definedSize = 0;
    uint8_t precision = 255;
    uint8_t scale = 255;
    // Where the column's values come from, as SQLite traces a result column
    // through sub-queries, views and WITH clauses: the database ("main",
    // "temp" or an attached name), table and column. Empty for a column that
    // is an expression.
    std::u16string baseSchema, baseTable, baseColumn;
};

class RowSet {
public:
    // Steps the statement to its end. Throws AdoException when SQLite
    // reports an error on the way.
    static std::shared_ptr<RowSet> Load(sqlite3_stmt* statement);

    [[nodiscard]] size_t RowCount() const { return rowCount_; }
    [[nodiscard]] size_t ColumnCount() const { return columns_.size(); }
    [[nodiscard]] const AdoColumn& Column(size_t column) const { return columns_[column]; }
    [[nodiscard]] const VARIANT& Cell(size_t row, size_t column) const {
        return cells_[row * columns_.size() + column].get();
    }
    // The first column named `name` without regard to case; -1 when none is.
    [[nodiscard]] int FindColumn(std::u16string_view name) const;
    // Bytes (binary) or characters (text) of a value; the defined size for
    // other types.
    [[nodiscard]] int32_t ActualSize(size_t row, size_t column) const;

    // A hash index of one column, which Find uses for "=" criteria.
    void BuildIndex(size_t column);
    void DropIndex(size_t column) { indexes_.erase(column); }
    [[nodiscard]] bool HasIndex(size_t column) const { return indexes_.count(column) != 0; }

    // The first row from `start` (inclusive) in the direction (+1 or -1)
    // whose value in `column` meets the criteria; nothing when none does.
    [[nodiscard]] std::optional<size_t> Find(size_t column, const FindCriteria& criteria, int64_t start,
                                             int direction) const;

private:
    struct ColumnIndex {
        std::unordered_map<std::u16string, std::vector<size_t>> rows;  // ascending
        std::vector<VARTYPE> types;                                    // value types present
    };

    std::vector<AdoColumn> columns_;
    std::vector<Variant> cells_;
    size_t rowCount_ = 0;
    std::map<size_t, ColumnIndex> indexes_;
};

}  // namespace korvel

#endif

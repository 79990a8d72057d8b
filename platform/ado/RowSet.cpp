/*
 * Turns the result of an SQLite statement into an in-memory table of VARIANT cells with ADO column
 * descriptions. Load first plans a kind for each column from its declared type, then steps every
 * row and stores the raw values, correcting the plans as values arrive, and only afterwards
 * converts the cells and describes the columns. The cells lie row after row in one flat vector,
 * and no method here changes them once Load returns. Find searches a column by scanning it, or
 * through an index when BuildIndex has made one and the criteria ask for equality.
 */
#include "platform/ado/RowSet.h"

#include <korvel/adodb.h>

#include "platform/ado/AdoErrors.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {

namespace {

enum class ColumnKind { ByValue, Integer, BigInt, Double, Numeric, Boolean, Date, Text, Blob };

struct ColumnPlan {
    ColumnKind kind = ColumnKind::ByValue;
    int32_t declaredSize = 0;  // (n) of a text type
    uint8_t precision = 0;     // (p, s) of a numeric type
    uint8_t scale = 0;
};

// The numbers in "NAME(a)" or "NAME(a, b)"; 0 for each one missing.
void ParseTypeArguments(const std::string& declared, int* first, int* second) {
    *first = *second = 0;
    const size_t open = declared.find('(');
    if (open == std::string::npos) return;
    // The count of numbers read is tested because "VARCHAR(MAX)" yields none. "DECIMAL(10)" yields
    // one, and the second number keeps the 0 set above.
    if (std::sscanf(declared.c_str() + open + 1, "%d , %d", first, second) < 1) *first = 0;
}

// What a declared type means. SQLite keeps any value in any column, so the
// name decides the ADO type the way SQLite's own affinity rules read it,
// with the names ADO hosts use for logicals and dates checked first.
ColumnPlan ClassifyColumn(const char* declaredType) {
    ColumnPlan plan;
    // Expressions have no declared type; they stay ByValue until Load sees a value.
    if (!declaredType) return plan;
    std::string declared(declaredType);
    for (char& c : declared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* part) { return declared.find(part) != std::string::npos; };
    int a = 0, b = 0;
    ParseTypeArguments(declared, &a, &b);
    // The order of these tests decides names that match more than one. "DATETIME" is a date, and
    // "BIGINT" starts as Integer and is widened by Load only when a value needs it. "DECIMAL(10,
    // 2)" gives precision 10 and scale 2, while a bare "NUMERIC" has no precision, falls through
    // and stays ByValue.
    if (has("BOOL")) plan.kind = ColumnKind::Boolean;
    else if (has("DATE") || has("TIME")) plan.kind = ColumnKind::Date;
    else if (has("INT")) plan.kind = ColumnKind::Integer;
    else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        plan.kind = ColumnKind::Text;
        plan.declaredSize = std::max(a, 0);
    } else if (has("BLOB")) plan.kind = ColumnKind::Blob;
    else if (has("REAL") || has("FLOA") || has("DOUB")) plan.kind = ColumnKind::Double;
    else if ((has("NUMERIC") || has("DECIMAL")) && a > 0) {
        plan.kind = ColumnKind::Numeric;
        plan.precision = static_cast<uint8_t>(std::clamp(a, 1, 255));
        plan.scale = static_cast<uint8_t>(std::clamp(b, 0, 254));
    }
    return plan;
}

// Only meant for a value that is not NULL: a NULL would fall into the default and fix the column
// as text. Load checks this before calling.
ColumnKind KindOfStorage(int storage) {
    switch (storage) {
        case SQLITE_INTEGER: return ColumnKind::Integer;
        case SQLITE_FLOAT: return ColumnKind::Double;
        case SQLITE_BLOB: return ColumnKind::Blob;
        default: return ColumnKind::Text;
    }
}

Variant ReadRaw(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return Variant(static_cast<int64_t>(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT: return Variant(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            // The text is fetched before its size, since the first call may convert it to UTF-16
            // and the size must be that of the converted form. The size is in bytes, so half of it
            // is the number of characters, and embedded zeros are kept.
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
            const int bytes = sqlite3_column_bytes16(statement, column);
            return Variant(std::u16string_view(text ? text : u"", static_cast<size_t>(bytes) / 2));
        }
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(statement, column);
            const int bytes = sqlite3_column_bytes(statement, column);
            SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes));
            if (!array) throw std::bad_alloc();
            // SQLite returns a null pointer for a blob of length zero, so nothing is copied then
            // and the cell holds an empty array.
            if (bytes > 0) std::memcpy(array->pvData, data, static_cast<size_t>(bytes));
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_ARRAY | VT_UI1;
            v.parray = array;
            return Variant::Attach(v);
        }
        default: {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_NULL;
            return Variant::Attach(v);
        }
    }
}

bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// SQLite keeps dates as ISO text, Julian day numbers or Unix seconds.
void ConvertDate(Variant& cell) {
    DATE date = 0;
    if (cell.vt() == VT_BSTR) {
        std::u16string text(cell.get().bstrVal, SysStringLen(cell.get().bstrVal));
        // "2005/07/04" as some writers store it.
        if (text.size() >= 10 && text[4] == u'/' && text[7] == u'/') text[4] = text[7] = u'-';
        if (ParseOleDate(Trim(text), date)) {
            cell = Variant(date);
            // A DATE is a double with another type tag, so the value is built as VT_R8 and then
            // relabelled.
            cell.ptr()->vt = VT_DATE;
        }
    } else if (cell.vt() == VT_R8) {
        // Julian day 2415018.5 is midnight of 30 December 1899, day 0 of an OLE date. For example,
        // 2453555.5 becomes 38537, which is 4 July 2005.
        date = cell.get().dblVal - 2415018.5;
        cell = Variant(date);
        cell.ptr()->vt = VT_DATE;
    } else if (cell.vt() == VT_I8) {
        // 86400 seconds make a day, and 25569 is the OLE date of 1 January 1970. For example,
        // 1120435200 gives 12968 + 25569 = 38537, again 4 July 2005.
        date = static_cast<double>(cell.get().llVal) / 86400.0 + 25569.0;
        cell = Variant(date);
        cell.ptr()->vt = VT_DATE;
    }
}

// Brings a raw cell to the type of its column. The kind must be the final one, after all rows were
// read. Combinations without a branch here, such as text in an integer column, pass through
// unchanged.
void ConvertCell(Variant& cell, ColumnKind kind) {
    if (cell.vt() == VT_NULL) return;
    switch (kind) {
        case ColumnKind::Integer:
            // The narrowing loses nothing, because Load turns the column into BigInt as soon as
            // one integer does not fit 32 bits.
            if (cell.vt() == VT_I8) cell = Variant(static_cast<int32_t>(cell.get().llVal));
            else if (cell.vt() == VT_R8) {
                // A real without a fraction, such as 3.0, becomes the integer 3; 2.5 stays a real.
                const double d = cell.get().dblVal;
                if (d == static_cast<double>(static_cast<int64_t>(d)) && FitsInt32(static_cast<int64_t>(d)))
                    cell = Variant(static_cast<int32_t>(d));
            }
            break;
        case ColumnKind::BigInt:
            if (cell.vt() == VT_I8 || cell.vt() == VT_R8) cell.ChangeType(VT_DECIMAL);
            break;
        case ColumnKind::Double:
        case ColumnKind::Numeric:
            if (cell.vt() == VT_I8) cell = Variant(static_cast<double>(cell.get().llVal));
            break;
        case ColumnKind::Boolean:
            if (cell.vt() == VT_I8) cell = Variant(cell.get().llVal != 0);
            else if (cell.vt() == VT_R8) cell = Variant(cell.get().dblVal != 0);
            else if (cell.vt() == VT_BSTR) cell.ChangeType(VT_BOOL);
            break;
        case ColumnKind::Date:
            ConvertDate(cell);
            break;
        case ColumnKind::Text:
            if (cell.vt() == VT_I8 || cell.vt() == VT_R8) cell.ChangeType(VT_BSTR);
            break;
        case ColumnKind::Blob:
        case ColumnKind::ByValue:
            break;
    }
}

// Types other than text and bytes count as 0, so they never raise the longest length that Load
// gathers.
int32_t ValueLength(const VARIANT& v) {
    if (v.vt == VT_BSTR) return static_cast<int32_t>(SysStringLen(v.bstrVal));
    if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) return static_cast<int32_t>(v.parray->rgsabound[0].cElements);
    return 0;
}

// SQLite gives a null name where a column has no origin, as for an expression.
std::u16string TextOrEmpty(const void* text) { return text ? static_cast<const char16_t*>(text) : u""; }

// Fields not set here keep the 255 that AdoColumn starts with for precision and scale. The longest
// value matters only for blobs and for text without a declared size, and is raised to 1 so that an
// empty column still has a size.
AdoColumn DescribeColumn(std::u16string name, ColumnKind kind, const ColumnPlan& plan, int32_t longest) {
    AdoColumn c;
    c.name = std::move(name);
    switch (kind) {
        case ColumnKind::Integer: c.type = adInteger; c.definedSize = 4; c.precision = 10; break;
        case ColumnKind::BigInt: c.type = adBigInt; c.definedSize = 8; c.precision = 19; break;
        case ColumnKind::Double: c.type = adDouble; c.definedSize = 8; c.precision = 15; break;
        case ColumnKind::Numeric:
            c.type = adNumeric;
            c.definedSize = 19;
            c.precision = plan.precision;
            c.scale = plan.scale;
            break;
        case ColumnKind::Boolean: c.type = adBoolean; c.definedSize = 2; break;
        case ColumnKind::Date: c.type = adDBTimeStamp; c.definedSize = 16; c.precision = 19; break;
        case ColumnKind::Blob: c.type = adLongVarBinary; c.definedSize = std::max(longest, 1); break;
        case ColumnKind::Text:
        case ColumnKind::ByValue:
            // A column still ByValue here held nothing but NULLs, or had no rows, and is described
            // as text.
            c.type = adVarWChar;
            c.definedSize = plan.declaredSize > 0 ? plan.declaredSize : std::max(longest, 1);
            break;
    }
    return c;
}

}  // namespace

// The statement is stepped but not finalized, so it remains the caller's. Conversion waits for the
// last row because a late value can change the type of the whole column.
std::shared_ptr<RowSet> RowSet::Load(sqlite3_stmt* statement) {
    auto rows = std::make_shared<RowSet>();
    const int columnCount = sqlite3_column_count(statement);
    std::vector<ColumnPlan> plans(static_cast<size_t>(columnCount));
    std::vector<std::u16string> names(static_cast<size_t>(columnCount));
    std::vector<AdoColumn> origins(static_cast<size_t>(columnCount));
    for (int c = 0; c < columnCount; ++c) {
        plans[c] = ClassifyColumn(sqlite3_column_decltype(statement, c));
        names[c] = TextOrEmpty(sqlite3_column_name16(statement, c));
        origins[c].baseSchema = TextOrEmpty(sqlite3_column_database_name16(statement, c));
        origins[c].baseTable = TextOrEmpty(sqlite3_column_table_name16(statement, c));
        origins[c].baseColumn = TextOrEmpty(sqlite3_column_origin_name16(statement, c));
    }
    for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) break;
        // Any other result ends the load with an exception, and the rows gathered so far are
        // discarded.
        if (step != SQLITE_ROW) {
            const auto* message = static_cast<const char16_t*>(sqlite3_errmsg16(sqlite3_db_handle(statement)));
            throw AdoException(kAdoErrProvider, message ? message : u"The database reported an error.");
        }
        for (int c = 0; c < columnCount; ++c) {
            Variant cell = ReadRaw(statement, c);
            ColumnPlan& plan = plans[c];
            // An undeclared column (an expression, a view over one) takes the
            // type of its first value.
            if (plan.kind == ColumnKind::ByValue && cell.vt() != VT_NULL) {
                plan.kind = KindOfStorage(sqlite3_column_type(statement, c));
                if (plan.kind == ColumnKind::Text) plan.declaredSize = 0;
            }
            // One large value widens the whole column: with 1 in the first row and 5000000000 in
            // the second, both cells later become VT_DECIMAL.
            if (plan.kind == ColumnKind::Integer && cell.vt() == VT_I8 && !FitsInt32(cell.get().llVal))
                plan.kind = ColumnKind::BigInt;
            rows->cells_.push_back(std::move(cell));
        }
        ++rows->rowCount_;
    }
    for (int c = 0; c < columnCount; ++c) {
        int32_t longest = 0;
        for (size_t r = 0; r < rows->rowCount_; ++r) {
            // The position is computed from columnCount, not through Cell, which multiplies by the
            // size of columns_; that vector is still being filled in this loop.
            Variant& cell = rows->cells_[r * columnCount + c];
            ConvertCell(cell, plans[c].kind);
            longest = std::max(longest, ValueLength(cell.get()));
        }
        AdoColumn column = DescribeColumn(names[c], plans[c].kind, plans[c], longest);
        column.baseSchema = std::move(origins[c].baseSchema);
        column.baseTable = std::move(origins[c].baseTable);
        column.baseColumn = std::move(origins[c].baseColumn);
        rows->columns_.push_back(std::move(column));
    }
    return rows;
}

int RowSet::FindColumn(std::u16string_view name) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (EqualsNoCase(columns_[c].name, name)) return static_cast<int>(c);
    return -1;
}

// Goes by the type of the value, not of the column, so text kept in an integer column reports its
// own length.
int32_t RowSet::ActualSize(size_t row, size_t column) const {
    const VARIANT& v = Cell(row, column);
    if (v.vt == VT_NULL) return 0;
    if (v.vt == VT_BSTR || (v.vt & VT_ARRAY)) return ValueLength(v);
    return columns_[column].definedSize;
}

// An index already present for the column is replaced once the new one is complete. Rows are
// visited in ascending order, which keeps each list sorted for the binary searches in Find.
void RowSet::BuildIndex(size_t column) {
    ColumnIndex index;
    for (size_t r = 0; r < rowCount_; ++r) {
        const VARIANT& v = Cell(r, column);
        auto key = ValueKey(v);
        // Values without a key are left out, so an indexed search cannot return their rows.
        if (!key) continue;
        index.rows[*key].push_back(r);
        // The types are recorded because the key of a literal depends on the type it is compared
        // with; Find makes one key for each type.
        if (std::find(index.types.begin(), index.types.end(), v.vt) == index.types.end()) index.types.push_back(v.vt);
    }
    indexes_[column] = std::move(index);
}

std::optional<size_t> RowSet::Find(size_t column, const FindCriteria& criteria, int64_t start, int direction) const {
    if (rowCount_ == 0) return std::nullopt;
    const auto index = indexes_.find(column);
    if (criteria.op == FindCriteria::Op::Equal && index != indexes_.end()) {
        std::optional<size_t> best;
        for (VARTYPE type : index->second.types) {
            const auto key = LiteralKey(criteria, type);
            if (!key) continue;
            const auto hit = index->second.rows.find(*key);
            if (hit == index->second.rows.end()) continue;
            const std::vector<size_t>& list = hit->second;
            if (direction >= 0) {
                // A negative start means the first row. With matches in rows 2, 5 and 9 and a
                // start of 6, this finds 9.
                const auto it = std::lower_bound(list.begin(), list.end(), static_cast<size_t>(std::max<int64_t>(start, 0)));
                if (it != list.end() && (!best || *it < *best)) best = *it;
            } else if (start >= 0) {
                // The entry before the first row beyond start is the last one at or before it:
                // rows 2, 5 and 9 with a start of 6 give 5. A negative start is excluded above, as
                // the cast would make it a huge row number.
                auto it = std::upper_bound(list.begin(), list.end(), static_cast<size_t>(start));
                if (it != list.begin() && (!best || *(it - 1) > *best)) best = *(it - 1);
            }
        }
        // The nearest hit over all types is final; there is no fallback to the scan.
        return best;
    }
    if (direction >= 0) {
        for (int64_t r = std::max<int64_t>(start, 0); r < static_cast<int64_t>(rowCount_); ++r)
            if (CriteriaMatches(criteria, Cell(static_cast<size_t>(r), column))) return static_cast<size_t>(r);
    } else {
        // A start beyond the end is moved to the last row, so that no cell outside the table is
        // read.
        for (int64_t r = std::min<int64_t>(start, static_cast<int64_t>(rowCount_) - 1); r >= 0; --r)
            if (CriteriaMatches(criteria, Cell(static_cast<size_t>(r), column))) return static_cast<size_t>(r);
    }
    return std::nullopt;
}

}  // namespace korvel

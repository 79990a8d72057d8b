// Tables and spatial readers a host supplies as layers.
//
// A host implements ITableReader (a table of rows) or ISpatialReader (a
// source of features that answers rectangle queries) and hands the object
// to a Map's AddLayer in a VARIANT of type VT_TABLEREADER (0xDDDD) or
// VT_SPATIALREADER (0xDDDE) whose `byref` holds the pointer. From then on
// the library owns it: it calls Release exactly once, also when AddLayer
// fails. VariantCopy and VariantClear treat the carrier as a plain pointer.
//
// The classes have no IUnknown and no virtual destructor, so their vtables
// hold exactly the slots below in declaration order; the slot numbers are
// part of the contract and must not change. `bool` is one byte.
//
// Conventions:
// - Column numbers count every column of the table, the geometry column
//   included; rows count from 0 to GetRowCount() - 1.
// - Column and field types are 1 text, 2 integer, 3 double, 4 logical,
//   5 date, 100 text; anything else is unknown.
// - Names are written NUL-terminated into the caller's buffer of `cch`
//   units, at most cch - 1 characters (the library passes 101).
// - Values are VARIANTs the reader fills with the library's exported
//   SysAllocString, SafeArrayCreate and friends; the library frees them with
//   VariantClear. A null value is VT_NULL; a geometry is a byte-array
//   VARIANT (VT_ARRAY | VT_UI1) holding ShapeData or WKB.
// - Calls come on the host's thread. Readers must not throw.
#ifndef KORVEL_READERS_H
#define KORVEL_READERS_H

#include <korvel/automation.h>

#include <cstdint>

namespace korvel {
// The library's coordinate-system interface; a reader that knows none
// answers false to GetCoordSys.
struct ICoordSys;
}  // namespace korvel

// A query rectangle, in this order.
struct ReaderRect {
    double xmin;
    double ymax;
    double ymin;
    double xmax;
};

// ITableReader::GetStorageKind: how a row's geometry is stored.
enum ReaderStorageKind : int32_t {
    ReaderStorageShapeData = 0,  // a byte array in the geometry column
    ReaderStorageWkb = 1,        // a byte array in the geometry column
    ReaderStorageXY = 2,         // x and y columns
    ReaderStorageNone = 4,       // no geometry
};

// The column type of a text column besides 1.
inline constexpr int32_t kReaderTextType = 100;

class ITableReader {
public:
    virtual int32_t GetXColumn() = 0;                                           // slot 0
    virtual int32_t GetYColumn() = 0;                                           // slot 1
    virtual int32_t GetGeometryColumn() = 0;                                    // slot 2
    virtual int32_t GetStorageKind() = 0;                                       // slot 3
    virtual int32_t GetColumnCount() = 0;                                       // slot 4
    virtual bool GetColumnName(int32_t column, char16_t* buffer, int32_t cch) = 0;  // slot 5
    virtual int32_t GetColumnWidth(int32_t column) = 0;                         // slot 6
    virtual int32_t GetColumnDecimals(int32_t column) = 0;                      // slot 7
    virtual int32_t GetColumnType(int32_t column) = 0;                          // slot 8
    virtual int32_t GetRowCount() = 0;                                          // slot 9
    virtual bool GetValue(int32_t row, int32_t column, VARIANT* value) = 0;     // slot 10
    virtual bool SetValue(int32_t row, int32_t column, const VARIANT* value) = 0;  // slot 11
    // Commits the edits made with SetValue and Delete.
    virtual bool Update() = 0;                                                  // slot 12
    virtual bool Delete(int32_t row) = 0;                                       // slot 13
    // The first row whose value in `column` equals the key; negative when
    // there is none.
    virtual int32_t FindRow(int32_t column, const VARIANT* key) = 0;            // slot 14
    // Destroys the reader.
    virtual void Release() = 0;                                                 // slot 15

protected:
    ~ITableReader() = default;
};

// A forward cursor over the rows of a spatial query. Its first nine slots
// have the shape of ITableReader's; only the first four are called.
class IReaderCursor {
public:
    virtual int32_t GetXColumn() = 0;                                           // slot 0
    virtual int32_t GetYColumn() = 0;                                           // slot 1
    virtual int32_t GetGeometryColumn() = 0;                                    // slot 2
    virtual int32_t GetStorageKind() = 0;                                       // slot 3
    virtual int32_t GetColumnCount() = 0;                                       // slot 4, not called
    virtual bool GetColumnName(int32_t column, char16_t* buffer, int32_t cch) = 0;  // slot 5, not called
    virtual int32_t GetColumnWidth(int32_t column) = 0;                         // slot 6, not called
    virtual int32_t GetColumnDecimals(int32_t column) = 0;                      // slot 7, not called
    virtual int32_t GetColumnType(int32_t column) = 0;                          // slot 8, not called
    // A value of the current row.
    virtual bool GetValue(int32_t column, VARIANT* value) = 0;                  // slot 9
    virtual bool MoveFirst() = 0;                                               // slot 10
    // False past the last row.
    virtual bool MoveNext() = 0;                                                // slot 11
    virtual void Release() = 0;                                                 // slot 12

protected:
    ~IReaderCursor() = default;
};

class ISpatialReader {
public:
    // A shape kind: -1 unknown, 0 point, 1 line, 2 polygon, 3 multipoint.
    virtual int32_t GetShapeKind() = 0;                                         // slot 0
    // The system with one reference that the caller releases.
    virtual bool GetCoordSys(korvel::ICoordSys** system) = 0;                   // slot 1
    virtual bool GetExtent(double* xmin, double* ymax, double* xmax, double* ymin) = 0;  // slot 2
    // The rows meeting the rectangle (all rows for null) as a new table; the
    // filter is the layer's expression text passed through unchanged, or
    // null.
    virtual bool Query(const ReaderRect* rect, const char16_t* filter, ITableReader** result) = 0;  // slot 3
    virtual bool QueryCursor(const ReaderRect* rect, IReaderCursor** result) = 0;  // slot 4
    virtual bool GetAttributeTable(ITableReader** result) = 0;                  // slot 5
    // True makes drawing use Query instead of QueryCursor.
    virtual bool QueriesReturnTables() = 0;                                     // slot 6
    virtual void Release() = 0;                                                 // slot 7
    // The fields of the records, without their geometry column.
    virtual int32_t GetFieldCount() = 0;                                        // slot 8
    virtual bool GetFieldName(int32_t index, char16_t* buffer, int32_t cch) = 0;  // slot 9
    virtual int32_t GetFieldWidth(int32_t index) = 0;                           // slot 10
    virtual int32_t GetFieldDecimals(int32_t index) = 0;                        // slot 11
    virtual int32_t GetFieldType(int32_t index) = 0;                            // slot 12

protected:
    ~ISpatialReader() = default;
};

static_assert(sizeof(bool) == 1, "readers pass one-byte booleans");
static_assert(sizeof(ReaderRect) == 32, "four packed doubles");

#endif

// The internal interfaces every vector source presents: IGeoDS (the source),
// IFieldDesc (its fields) and IDirectAccess (records by number, for sources
// that can address them).
//
// None of them is reachable through COM: QueryInterface answers E_ABORT and
// an interface is reached only through the pointers the system hands out.
// AddRef and Release count with interlocked operations; Release deletes the
// object at 0. Every other operation answers 1 for success and 0 for failure
// unless stated otherwise, and catches the exceptions of its work. An
// interface received through an out-parameter carries one reference for the
// receiver.
//
// Record numbers are zero-based, 0 to record count - 1.
#ifndef KORVEL_DATASOURCES_IGEODS_H
#define KORVEL_DATASOURCES_IGEODS_H

#include <korvel/automation.h>

#include "geometry/common/IString.h"
#include "geometry/DRect.h"
#include "geometry/IShape.h"

#include <cstdint>

namespace korvel {

struct ICoordSys;
struct IRecset;
struct IShapeAttr;
class SearchArgs;

// IGeoDS::GetSourceKind.
namespace SourceKind {
inline constexpr int Shapefile = 1;  // also the relate source over a layer
inline constexpr int Database = 2;   // ADO, host table and spatial readers
inline constexpr int Points = 3;     // in-memory points
inline constexpr int MapInfo = 4;
inline constexpr int Items = 5;      // in-memory items, virtual source, route results
}  // namespace SourceKind

// IFieldDesc::GetFieldType: the values of the type library's eFieldType,
// with 0 for a type the system does not know.
namespace FieldType {
inline constexpr int Unknown = 0;
inline constexpr int Char = 1;
inline constexpr int Integer = 2;
inline constexpr int Double = 3;
inline constexpr int Boolean = 4;
inline constexpr int Date = 5;
}  // namespace FieldType

// The pseudo field that reads a record's feature id wherever fields are
// addressed by index. A name that matches no field and equals "FEATUREID"
// without regard to case resolves to it.
inline constexpr int kFeatureIdField = 999999;

// The field type of a dBASE type letter: C text, N integer without decimals
// and double with them, F double, L logical, D date, anything else 0.
[[nodiscard]] int FieldTypeFromDbfLetter(char letter, int decimals);

// Descriptions of a source's or a record's fields. A source without
// attributes answers 0 to every operation. Callers keep the index within
// 0 to count - 1.
struct IFieldDesc {
    virtual int GetFieldCount() = 0;
    // Formats that store narrow names set them with IString::SetTextA in the
    // source's code page.
    virtual int GetFieldName(int index, IString* name) = 0;
    virtual int GetFieldWidth(int index) = 0;
    virtual int GetFieldDecimals(int index) = 0;
    virtual int GetFieldType(int index) = 0;

protected:
    ~IFieldDesc() = default;
};

struct IGeoDS : IUnknown, IFieldDesc {
    // SourceKind.
    virtual int GetSourceKind() = 0;
    // The shape kind of all records (ShapeKind, -1 when unknown).
    virtual int GetShapeKind() = 0;
    // The full extent in the source's own coordinates.
    virtual int GetExtent(DRect* extent) = 0;
    // A cursor over the records whose bounds meet the query. A source may
    // hand out all records when the query covers its whole extent, and an
    // index-filtered cursor whose records lie in the index cells met.
    virtual int SearchRect(const DRect& query, IRecset** result) = 0;
    // The selection a layer draws; by default SearchRect.
    virtual int SearchRectForDraw(const DRect& query, IRecset** result) = 0;
    // A cursor over the records that pass the search arguments, positioned
    // on its first record; 0 and no cursor when none passes.
    virtual int SearchRegion(const SearchArgs& args, IRecset** result) = 0;
    virtual int GetAllRecords(IRecset** result) = 0;
    // File sources close their files (the object stays alive but answers
    // nothing useful); in-memory sources empty themselves.
    virtual void Close() = 0;
    // Keeps a counted reference to the system (null releases it). Answers 1.
    virtual int SetCoordSys(ICoordSys* system) = 0;
    // The held system without an added reference; null when none is known.
    virtual ICoordSys* GetCoordSys() = 0;
    // 0 is the system's ANSI page.
    virtual int GetCodePage() = 0;
    // A negative value is ignored.
    virtual void SetCodePage(int codePage) = 0;
    // The separate attribute table of a source that keeps one; 0 otherwise.
    virtual int GetTableRecords(IRecset** result) = 0;
    virtual ~IGeoDS() = default;
    // The source's own field description (no reference is involved).
    virtual IFieldDesc* GetFieldDesc() = 0;
};

// Random access by record number. The IUnknown operations forward to the
// owning source, so a cursor holding an IDirectAccess keeps the source alive.
struct IDirectAccess : IUnknown {
    virtual int GetRecordCount() = 0;
    // The record's shape as an object of the source's own; 0 where the source
    // only offers ReadShape.
    virtual int GetShapeObject(int record, IShape** shape) = 0;
    // Fills the caller's shape from the record in shapefile form; 0 where
    // the source only offers GetShapeObject.
    virtual int ReadShape(int record, IShapeEx* shape) = 0;
    // Editable sources only.
    virtual int SetShape(int record, IShape* shape) = 0;
    // A new attribute object of the record with one reference.
    virtual int GetAttributes(int record, IShapeAttr** attributes) = 0;
    // The record's bounds, without reading its whole shape where the format
    // allows; 0 for a null shape.
    virtual int GetBounds(int record, DRect* bounds) = 0;
    // Editable sources only.
    virtual int SetFieldValue(int record, int field, const VARIANT* value) = 0;
    virtual int Update() = 0;
    virtual int Delete(int record) = 0;

protected:
    ~IDirectAccess() = default;
};

}  // namespace korvel

#endif

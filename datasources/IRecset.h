// A cursor over selected records (IRecset) and the typed attribute values of
// one record (IShapeAttr). Conventions as in IGeoDS.h: QueryInterface
// answers E_ABORT, counts are interlocked, other operations answer 1 or 0.
#ifndef KORVEL_DATASOURCES_IRECSET_H
#define KORVEL_DATASOURCES_IRECSET_H

#include <korvel/automation.h>

#include "datasources/IGeoDS.h"
#include "geometry/DRect.h"
#include "geometry/IShape.h"

#include <cstdint>

namespace korvel {

// Cursors start before their first record (the region-search cursor starts
// on it): call MoveFirst before reading.
struct IRecset : IUnknown {
    // 0 when there is no record.
    virtual int MoveFirst() = 0;
    // 0 past the last record; the position then stays invalid.
    virtual int MoveNext() = 0;
    virtual int SetShape(IShape* shape) = 0;
    // The current record's shape with one reference. With `newObject` set the
    // object is new and the caller's; without it a cursor may hand out a
    // shape of its own that the next GetShape overwrites.
    virtual int GetShape(IShape** shape, int newObject) = 0;
    // A new attribute object of the current record.
    virtual int GetAttributes(IShapeAttr** attributes) = 0;
    virtual int GetBounds(DRect* bounds) = 0;
    // -1 when the cursor cannot tell without walking.
    virtual int GetRecordCount() = 0;
    virtual int MoveToFeature(const VARIANT* featureId) = 0;
    // The meaning of the index depends on the cursor.
    virtual int MoveToIndex(int index) = 0;
    virtual int GetFeatureID(VARIANT* featureId) = 0;
    virtual int SupportsFeatureID() = 0;
    // Orders the records by the distance of their shapes from the point; 0
    // where unsupported.
    virtual int SortByDistance(double x, double y) = 0;
    // The rectangle the cursor was made for, or the union of its records'
    // bounds, depending on the cursor. Answers 1.
    virtual int GetExtent(DRect* extent) = 0;
    virtual int SetFieldValue(int field, const VARIANT* value) = 0;
    virtual int Update() = 0;
    virtual int Delete() = 0;
    virtual ~IRecset() = default;
};

// One record's attributes. It also describes its fields. Attribute objects
// hold no reference to their source: release them before the source.
struct IShapeAttr : IUnknown, IFieldDesc {
    // The value as text.
    virtual int GetString(int field, IString* text) = 0;
    virtual int GetInteger(int field, int32_t* value) = 0;
    virtual int GetDouble(int field, double* value) = 0;
    // The value typed by the field type: text VT_BSTR, integer VT_I4 (or
    // VT_DECIMAL beyond 32 bits), double VT_R8, logical VT_BOOL, date
    // VT_DATE. The caller's VARIANT is cleared first.
    virtual int GetValue(int field, VARIANT* value) = 0;
    // Answers 1.
    virtual int GetFeatureID(VARIANT* featureId) = 0;
    virtual ~IShapeAttr() = default;
};

}  // namespace korvel

#endif

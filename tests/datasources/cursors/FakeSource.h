// An in-memory direct-access source of point records for the cursor tests.
// A record without a point has a null shape. Deleting renumbers the records
// after it, as in-memory sources do.
#ifndef KORVEL_TESTS_DATASOURCES_CURSORS_FAKESOURCE_H
#define KORVEL_TESTS_DATASOURCES_CURSORS_FAKESOURCE_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/RegionSearch.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"

#include <optional>
#include <vector>

namespace korvel::testsupport {

// The attributes of a fake record: field 0 holds the record number.
class FakeAttributes final : public CInternalObject<IShapeAttr> {
public:
    // Keeps the number and no link to the source, so the object still answers with the old number
    // after a deletion has shifted the records.
    explicit FakeAttributes(int32_t record) : record_(record) {}
    int GetString(int, IString* text) override { return text->SetText(u"x"); }
    int GetInteger(int, int32_t* value) override {
        *value = record_;
        return 1;
    }
    int GetDouble(int, double* value) override {
        *value = record_;
        return 1;
    }
    // Overwrites the variant without clearing it, so a caller must not pass one that still owns a
    // string or an object.
    int GetValue(int, VARIANT* value) override {
        value->vt = VT_I4;
        value->lVal = record_;
        return 1;
    }
    // The feature id is the record number as VT_I4, so an id holds only until a record before it
    // is deleted.
    int GetFeatureID(VARIANT* value) override { return GetValue(0, value); }
    int GetFieldCount() override { return 1; }
    int GetFieldName(int, IString* name) override { return name->SetText(u"N"); }
    int GetFieldWidth(int) override { return 10; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return FieldType::Integer; }

private:
    int32_t record_;
};

// One object plays two parts over the same points: the IGeoDS side answers searches and extents,
// and the IDirectAccess side reads single records by number for the cursors those searches create.
class FakeSource final : public CBaseGeoDS, public CBaseDirectAccess {
public:
    // CBaseGeoDS is the first base and already built when its pointer is passed on, but points_ is
    // not yet, so nothing may read records during construction.
    explicit FakeSource(std::vector<std::optional<CPointFloat64>> points)
        : CBaseDirectAccess(static_cast<IGeoDS*>(this)), points_(std::move(points)) {}

    // Both bases bring the IUnknown methods, and these overrides send them to one count, so a
    // cursor holding just the IDirectAccess side keeps the whole object alive.
    HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseGeoDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CBaseGeoDS::AddRef(); }
    ULONG Release() override { return CBaseGeoDS::Release(); }

    IDirectAccess* Access() { return static_cast<IDirectAccess*>(this); }

    int GetSourceKind() override { return SourceKind::Points; }
    int GetShapeKind() override { return ShapeKind::Point; }
    // Records without a point add nothing, and a source with no points at all gives a default
    // DRect.
    int GetExtent(DRect* extent) override {
        DRect e;
        for (const auto& p : points_)
            if (p) e.ExtendToPoint(*p);
        *extent = e;
        return 1;
    }
    int SearchRect(const DRect& query, IRecset** result) override {
        DRect e;
        GetExtent(&e);
        // A query equal to the extent turns filtering off, so records without a shape are walked
        // too. A different rectangle filters them out, even one larger than the extent.
        ComPtr<IRecset> r(new CShapeRecset(query == e ? 0 : 1, query, Access()));
        *result = r.detach();
        return 1;
    }
    int SearchRegion(const SearchArgs& args, IRecset** result) override {
        return RunRegionSearch(this, Access(), args, result);
    }
    int GetAllRecords(IRecset** result) override {
        DRect e;
        GetExtent(&e);
        // Passing the exact extent makes the comparison in SearchRect hold, so the walk is
        // unfiltered and includes records without a shape.
        return SearchRect(e, result);
    }
    void Close() override { points_.clear(); }
    int GetFieldCount() override { return 1; }
    int GetFieldName(int, IString* name) override { return name->SetText(u"N"); }
    int GetFieldWidth(int) override { return 10; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return FieldType::Integer; }

    int GetRecordCount() override { return static_cast<int>(points_.size()); }
    // There are no stored shape objects to hand out, so shapes are read through ReadShape.
    int GetShapeObject(int, IShape** shape) override {
        *shape = nullptr;
        return 0;
    }
    int ReadShape(int record, IShapeEx* shape) override {
        // The range is checked before the vector is indexed, and the point's presence before the
        // optional is dereferenced. A record without a point answers 0, just like one out of
        // range.
        if (record < 0 || record >= GetRecordCount() || !points_[static_cast<size_t>(record)]) return 0;
        const CPointFloat64 p = *points_[static_cast<size_t>(record)];
        return shape->SetData(ShapeKind::Point, record, reinterpret_cast<const uint8_t*>(&p), sizeof p);
    }
    int GetAttributes(int record, IShapeAttr** attributes) override {
        if (record < 0 || record >= GetRecordCount()) return 0;
        ComPtr<IShapeAttr> a(new FakeAttributes(record));
        *attributes = a.detach();
        return 1;
    }
    int GetBounds(int record, DRect* bounds) override {
        if (record < 0 || record >= GetRecordCount() || !points_[static_cast<size_t>(record)]) return 0;
        const CPointFloat64 p = *points_[static_cast<size_t>(record)];
        *bounds = DRect(p.x, p.y, p.x, p.y);
        return 1;
    }
    int Delete(int record) override {
        if (record < 0 || record >= GetRecordCount()) return 0;
        // Later records move down by one, so after deleting record 3 the old record 4 answers to
        // number 3.
        points_.erase(points_.begin() + record);
        ++deletes;
        return 1;
    }

    // Counts successful deletions; a record number out of range leaves it unchanged.
    int deletes = 0;

private:
    std::vector<std::optional<CPointFloat64>> points_;
};

}  // namespace korvel::testsupport

#endif

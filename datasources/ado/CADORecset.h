// The cursor that walks an ADO source's rows, optionally keeping only those
// whose bounds meet a rectangle. It walks a clone of the source's
// recordset, so its position is its own: other cursors, searches and draws
// over the source do not move it, and the attributes it hands out read its
// row. (A recordset that offers no clone is shared, row and all.)
#ifndef KORVEL_DATASOURCES_ADO_CADORECSET_H
#define KORVEL_DATASOURCES_ADO_CADORECSET_H

#include "datasources/ado/CADODS.h"
#include "datasources/cursors/CBaseRecset.h"

namespace korvel {

class CADORecset final : public CBaseRecset {
public:
    CADORecset(CADODS* source, int filter, const DRect& rect);

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // All rows of the recordset: the filter is not applied.
    int GetRecordCount() override;
    // The recordset's Bookmark; an argument of another type is converted.
    int MoveToFeature(const VARIANT* featureId) override;
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override;
    int SortByDistance(double, double) override { return 0; }
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    int Advance(bool move);
    // Advance of a filtered walk over a source whose row bounds are known:
    // the rows that miss the rectangle are stepped over by bookmark without
    // being read.
    int AdvanceByBounds(bool move);
    void ReadShape();
    // The recordset this cursor walks; raises AdoCallFailed once the source
    // is closed.
    [[nodiscard]] _Recordset* Cursor() const;

    ComPtr<_Recordset> recordset_;
    int filter_;
    DRect rect_;
    int x_, y_, shapeColumn_;
    ComPtr<CADODS> source_;
    ComPtr<IShape> shape_;
    VARTYPE bookmarkType_ = 0;
    AdoFieldCachePtr fields_;
    const std::vector<CADODS::CachedRow>* rowBounds_ = nullptr;
    size_t row_ = 0;  // the walk's place in rowBounds_
};

}  // namespace korvel

#endif

// The reads of a read-only cursor over record numbers of a direct-access
// source: the current record's shape, attributes, bounds and feature id
// come from the source, the extent is the query rectangle, and edits
// answer 0. Which record is current is the derived cursor's walk.
#ifndef KORVEL_DATASOURCES_CURSORS_CRECORDWALKRECSET_H
#define KORVEL_DATASOURCES_CURSORS_CRECORDWALKRECSET_H

#include "datasources/cursors/CBaseRecset.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

class CRecordWalkRecset : public CBaseRecset {
public:
    int SetShape(IShape*) override { return 0; }
    // Without `newObject` the cursor's own shape is refilled and handed out
    // with a new reference: the next call overwrites it.
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // MoveToIndex of the id as a record number.
    int MoveToFeature(const VARIANT* featureId) override;
    // The record number as VT_I4.
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    int SortByDistance(double, double) override { return 0; }
    // The query rectangle.
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

protected:
    CRecordWalkRecset(IDirectAccess* source, const DRect& rect);
    ~CRecordWalkRecset() override;

    // The record at the position; false when the position is on none the
    // source still has.
    virtual bool CurrentRecord(int32_t* record) const = 0;

    [[nodiscard]] IDirectAccess* Source() const { return source_.get(); }

private:
    ComPtr<IDirectAccess> source_;
    DRect rect_;
    ComPtr<CShapeImpl> shape_;
};

}  // namespace korvel

#endif

// Walks the record numbers whose bits a spatial-index search set. The
// records may include some whose bounds do not meet the query: the index
// answers by cells.
#ifndef KORVEL_DATASOURCES_CURSORS_CQUICKRECSET_H
#define KORVEL_DATASOURCES_CURSORS_CQUICKRECSET_H

#include "datasources/cursors/CBaseRecset.h"
#include "datasources/index/CShapeBitSet.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

class CQuickRecset final : public CBaseRecset {
public:
    CQuickRecset(IDirectAccess* source, const DRect& rect);

    // The record numbers to walk; filled by the index search after
    // construction.
    CShapeBitSet& Bits() { return bits_; }

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // Cannot tell without walking: -1.
    int GetRecordCount() override { return -1; }
    // Only record numbers whose bit is set; the walk's count of visited
    // records is left alone.
    int MoveToFeature(const VARIANT* featureId) override;
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    int SortByDistance(double, double) override { return 0; }
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    [[nodiscard]] bool ValidPosition() const { return position_ >= 0 && position_ < source_->GetRecordCount(); }

    ComPtr<IDirectAccess> source_;
    DRect rect_;
    int32_t position_ = -1;
    ComPtr<CShapeImpl> shape_;
    CShapeBitSet bits_;
    uint32_t visited_ = 0;
};

}  // namespace korvel

#endif

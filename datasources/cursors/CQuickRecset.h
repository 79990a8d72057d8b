// Walks the record numbers whose bits a spatial-index search set. The
// records may include some whose bounds do not meet the query: the index
// answers by cells.
#ifndef KORVEL_DATASOURCES_CURSORS_CQUICKRECSET_H
#define KORVEL_DATASOURCES_CURSORS_CQUICKRECSET_H

#include "datasources/cursors/CRecordWalkRecset.h"
#include "datasources/index/CShapeBitSet.h"

namespace korvel {

class CQuickRecset final : public CRecordWalkRecset {
public:
    CQuickRecset(IDirectAccess* source, const DRect& rect);

    // The record numbers to walk; filled by the index search after
    // construction.
    CShapeBitSet& Bits() { return bits_; }

    int MoveFirst() override;
    int MoveNext() override;
    // Cannot tell without walking: -1.
    int GetRecordCount() override { return -1; }
    // Only record numbers whose bit is set (MoveToFeature too); the walk's
    // count of visited records is left alone.
    int MoveToIndex(int index) override;

private:
    bool CurrentRecord(int32_t* record) const override;

    int32_t position_ = -1;
    CShapeBitSet bits_;
    uint32_t visited_ = 0;
};

}  // namespace korvel

#endif

// Walks a list of record numbers in ascending order: the answer of an
// in-memory source's rectangle index. Starts before its first record.
#ifndef KORVEL_DATASOURCES_MEMORY_CRECORDLISTRECSET_H
#define KORVEL_DATASOURCES_MEMORY_CRECORDLISTRECSET_H

#include "datasources/cursors/CBaseRecset.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

class CRecordListRecset final : public CBaseRecset {
public:
    // `records` is sorted here; `rect` is the query the list answers.
    CRecordListRecset(IDirectAccess* source, const DRect& rect, std::vector<int32_t> records);

    int MoveFirst() override;
    // 0 past the last record, where the position stays.
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    // Without `newObject` the cursor's own shape is refilled and handed out
    // with a new reference: the next call overwrites it.
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    int GetRecordCount() override { return static_cast<int>(records_.size()); }
    // Only record numbers in the list.
    int MoveToFeature(const VARIANT* featureId) override;
    // The index is a record number.
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    int SortByDistance(double, double) override { return 0; }
    // The query rectangle.
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    // A record that is still the source's (the source may have shrunk).
    [[nodiscard]] bool ValidPosition() const;

    ComPtr<IDirectAccess> source_;
    DRect rect_;
    std::vector<int32_t> records_;
    size_t position_ = static_cast<size_t>(-1);
    ComPtr<CShapeImpl> shape_;
};

}  // namespace korvel

#endif

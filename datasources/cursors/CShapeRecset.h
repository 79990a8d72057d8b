// Walks every record number of a direct-access source in order, optionally
// keeping only the records whose bounds meet a rectangle.
#ifndef KORVEL_DATASOURCES_CURSORS_CSHAPERECSET_H
#define KORVEL_DATASOURCES_CURSORS_CSHAPERECSET_H

#include "datasources/cursors/CBaseRecset.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

class CShapeRecset final : public CBaseRecset {
public:
    // With `filter` non-zero, MoveNext skips records whose bounds do not meet
    // `rect` (edges included) and records without bounds (null shapes).
    // `shape`, when given, is the object the cursor reads records into
    // (else a new one).
    CShapeRecset(int filter, const DRect& rect, IDirectAccess* source, CShapeImpl* shape = nullptr);

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape* shape) override;
    // Without `newObject` the cursor's own shape is refilled and handed out
    // with a new reference: the next call overwrites it.
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // The source's record count, also when filtering.
    int GetRecordCount() override;
    // The feature id is the record number.
    int MoveToFeature(const VARIANT* featureId) override;
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    int SortByDistance(double, double) override { return 0; }
    // The rectangle given at construction.
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int field, const VARIANT* value) override;
    int Update() override;
    int Delete() override;

    [[nodiscard]] int32_t Position() const { return position_; }

private:
    [[nodiscard]] bool ValidPosition() const { return position_ >= 0 && position_ < source_->GetRecordCount(); }

    ComPtr<IDirectAccess> source_;
    int filter_;
    DRect rect_;
    int32_t position_ = -1;
    ComPtr<CShapeImpl> shape_;
};

// The current record's shape for a cursor: into `reusable` (or a new shape
// when it is null) through ReadShape, else the source's own shape object.
int ReadRecordShape(IDirectAccess* source, int32_t record, CShapeImpl* reusable, IShape** shape);

}  // namespace korvel

#endif

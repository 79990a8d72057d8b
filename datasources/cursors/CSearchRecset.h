// The list of feature ids a region search found, in the order found (or by
// distance after SortByDistance). Handed out positioned on its first entry.
#ifndef KORVEL_DATASOURCES_CURSORS_CSEARCHRECSET_H
#define KORVEL_DATASOURCES_CURSORS_CSEARCHRECSET_H

#include "datasources/cursors/CBaseRecset.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

class CSearchRecset final : public CBaseRecset {
public:
    explicit CSearchRecset(IDirectAccess* source);

    // Adds an id; its bounds join the cursor's extent.
    void Append(int32_t id, const DRect& bounds);
    [[nodiscard]] const std::vector<int32_t>& Ids() const { return ids_; }

    // Position 0; 0 when the list is empty.
    int MoveFirst() override;
    // 0 at the last entry, where the position stays.
    int MoveNext() override;
    // SetShape, GetAttributes, GetBounds and SetFieldValue on a position
    // outside the list raise CInvalidArgException.
    int SetShape(IShape* shape) override;
    // Always a new shape object.
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    int GetRecordCount() override { return static_cast<int>(ids_.size()); }
    // Moves to the first entry equal to the id.
    int MoveToFeature(const VARIANT* featureId) override;
    // Moves to an entry by its place in the list.
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    // Orders the entries by the distance of their shapes from the point,
    // nearest first; equal distances keep their order and entries whose shape
    // cannot be read go last. The position stays.
    int SortByDistance(double x, double y) override;
    // The union of the bounds of the appended records.
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int field, const VARIANT* value) override;
    int Update() override;
    // Deletes the current record from the source and the list; the position
    // moves back when it falls off the end.
    int Delete() override;

    [[nodiscard]] int32_t Position() const { return position_; }
    void SetPosition(int32_t position) { position_ = position; }

private:
    [[nodiscard]] bool ValidPosition() const { return position_ >= 0 && position_ < static_cast<int32_t>(ids_.size()); }
    // The id at the position; raises CInvalidArgException outside the list.
    int32_t CurrentId() const;

    ComPtr<IDirectAccess> source_;
    int32_t position_ = -1;
    DRect extent_;
    std::vector<int32_t> ids_;
    // The shape handed out last, kept to be read into again.
    ComPtr<CShapeImpl> shape_;
};

}  // namespace korvel

#endif

/*
 * Steps through a sorted vector of record numbers and forwards each read to the source with the
 * number at the current position. The Move methods set position_; the getters then test it with
 * ValidPosition and answer 0 when it is unusable. Before a first successful move the position is
 * the largest size_t, so MoveNext answers 0 too and cannot start a walk.
 */
#include "datasources/memory/CRecordListRecset.h"

#include "datasources/cursors/CShapeRecset.h"

#include <algorithm>

namespace korvel {

CRecordListRecset::CRecordListRecset(IDirectAccess* source, const DRect& rect, std::vector<int32_t> records)
    : source_(source), rect_(rect), records_(std::move(records)), shape_(new CShapeImpl()) {
    std::sort(records_.begin(), records_.end());
}

bool CRecordListRecset::ValidPosition() const {
    // The size test comes first, so records_ is not read at the initial or the end position.
    return position_ < records_.size() && records_[position_] < source_->GetRecordCount();
}

int CRecordListRecset::MoveFirst() {
    if (records_.empty()) return 0;
    position_ = 0;
    return 1;
}

int CRecordListRecset::MoveNext() {
    if (position_ >= records_.size()) return 0;
    // With 3 records, a step from position 2 sets 3, the end mark, so the last record is no longer
    // current.
    if (position_ + 1 >= records_.size()) {
        position_ = records_.size();
        return 0;
    }
    ++position_;
    return 1;
}

int CRecordListRecset::GetShape(IShape** shape, int newObject) {
    if (shape) *shape = nullptr;
    if (!shape || !ValidPosition()) return 0;
    return ReadRecordShape(source_.get(), records_[position_], newObject ? nullptr : shape_.get(), shape);
}

int CRecordListRecset::GetAttributes(IShapeAttr** attributes) {
    if (attributes) *attributes = nullptr;
    if (!attributes || !ValidPosition()) return 0;
    return source_->GetAttributes(records_[position_], attributes);
}

int CRecordListRecset::GetBounds(DRect* bounds) {
    if (!bounds || !ValidPosition()) return 0;
    return source_->GetBounds(records_[position_], bounds);
}

int CRecordListRecset::MoveToFeature(const VARIANT* featureId) {
    int32_t id;
    if (!FeatureIdToInt32(featureId, &id)) return 0;
    return MoveToIndex(id);
}

int CRecordListRecset::MoveToIndex(int index) {
    // Relies on the ascending order set up by the constructor. In {3, 7, 9}, index 7 gives
    // position 1, while index 1 is not found and leaves the position alone.
    const auto it = std::lower_bound(records_.begin(), records_.end(), index);
    if (it == records_.end() || *it != index) return 0;
    position_ = static_cast<size_t>(it - records_.begin());
    return 1;
}

int CRecordListRecset::GetFeatureID(VARIANT* featureId) {
    if (!featureId || !ValidPosition()) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = records_[position_];
    return 1;
}

int CRecordListRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = rect_;
    return 1;
}

}  // namespace korvel

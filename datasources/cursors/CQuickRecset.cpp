/*
 * Walks the set bits of a bit set in ascending order and reads the matching records from a
 * direct-access source. The bits must be filled before MoveFirst, which resets the walk and steps
 * to the first one. `position_` is both the current record number and the point from which the
 * next search starts.
 */
#include "datasources/cursors/CQuickRecset.h"

#include "datasources/cursors/CShapeRecset.h"

namespace korvel {

CQuickRecset::CQuickRecset(IDirectAccess* source, const DRect& rect)
    : source_(source), rect_(rect), shape_(new CShapeImpl()) {}

int CQuickRecset::MoveFirst() {
    if (source_->GetRecordCount() <= 0) return 0;
    position_ = -1;
    visited_ = 0;
    return MoveNext();
}

int CQuickRecset::MoveNext() {
    const int32_t count = source_->GetRecordCount();
    // Past the last member the position stays past the end, so reads answer
    // 0 instead of repeating the last record.
    if (visited_ >= bits_.GetSetCount() || position_ >= count) {
        position_ = count;
        return 0;
    }
    // With bits 2 and 5 set, the search from 0 finds 2 and the search from 3 finds 5. The next
    // call sees two visited records and stops without searching.
    const int64_t next = bits_.NextSet(static_cast<uint32_t>(position_ + 1));
    if (next < 0 || next >= count) {
        position_ = count;
        return 0;
    }
    position_ = static_cast<int32_t>(next);
    ++visited_;
    return 1;
}

int CQuickRecset::GetShape(IShape** shape, int newObject) {
    if (shape) *shape = nullptr;
    if (!shape || !ValidPosition()) return 0;
    return ReadRecordShape(source_.get(), position_, newObject ? nullptr : shape_.get(), shape);
}

int CQuickRecset::GetAttributes(IShapeAttr** attributes) {
    if (attributes) *attributes = nullptr;
    if (!attributes || !ValidPosition()) return 0;
    return source_->GetAttributes(position_, attributes);
}

int CQuickRecset::GetBounds(DRect* bounds) {
    if (!bounds || !ValidPosition()) return 0;
    return source_->GetBounds(position_, bounds);
}

int CQuickRecset::MoveToFeature(const VARIANT* featureId) {
    int32_t id;
    if (!FeatureIdToInt32(featureId, &id)) return 0;
    return MoveToIndex(id);
}

int CQuickRecset::MoveToIndex(int index) {
    // The range is checked first, so a negative index never reaches the cast to unsigned.
    if (index < 0 || index >= source_->GetRecordCount() || !bits_.Test(static_cast<uint32_t>(index))) return 0;
    position_ = index;
    return 1;
}

int CQuickRecset::GetFeatureID(VARIANT* featureId) {
    if (!featureId || !ValidPosition()) return 0;
    VariantClear(featureId);
    // The type is set by hand after the clear, as VariantClear leaves VT_EMPTY.
    featureId->vt = VT_I4;
    featureId->lVal = position_;
    return 1;
}

int CQuickRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = rect_;
    return 1;
}

}  // namespace korvel

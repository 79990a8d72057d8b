/*
 * Steps a position through the record numbers of a direct-access source and uses that number
 * directly as the feature id. MoveNext applies the rectangle filter, while MoveToIndex and
 * MoveToFeature can land on a record the filter would skip. Accessors of the current record answer
 * 0 when the position is outside the source. ReadRecordShape is shared with the search cursor and
 * decides which shape object a caller receives.
 */
#include "datasources/cursors/CShapeRecset.h"

namespace korvel {

int ReadRecordShape(IDirectAccess* source, int32_t record, CShapeImpl* reusable, IShape** shape) {
    if (!shape) return 0;
    *shape = nullptr;
    try {
        // Holds a reference of its own beside the cursor's, and detach passes that one to the
        // caller. If reading fails, it is dropped on the way out.
        ComPtr<CShapeImpl> target(reusable ? reusable : new CShapeImpl());
        if (source->ReadShape(record, target.get())) {
            *shape = target.detach();
            return 1;
        }
        // Second way to a shape, for sources that cannot fill a given object. Success with a null
        // pointer still counts as failure.
        IShape* own = nullptr;
        if (source->GetShapeObject(record, &own) && own) {
            *shape = own;
            return 1;
        }
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

CShapeRecset::CShapeRecset(int filter, const DRect& rect, IDirectAccess* source, CShapeImpl* shape)
    : source_(source), filter_(filter), rect_(rect), shape_(shape ? shape : new CShapeImpl()) {}

int CShapeRecset::MoveFirst() {
    if (source_->GetRecordCount() <= 0) return 0;
    // MoveNext increments before it tests, so starting at -1 makes record 0 the first one looked
    // at.
    position_ = -1;
    return MoveNext();
}

int CShapeRecset::MoveNext() {
    const int32_t count = source_->GetRecordCount();
    // Stops the position at count, where ValidPosition is false, however often MoveNext is called.
    // With three records and only record 1 meeting the rectangle, MoveFirst stops at 1 and the
    // next call runs to 3 and answers 0.
    if (position_ >= count) return 0;
    ++position_;
    if (!filter_) return position_ < count ? 1 : 0;
    for (; position_ < count; ++position_) {
        DRect bounds;
        if (source_->GetBounds(position_, &bounds) && RectsIntersect(bounds, rect_)) return 1;
    }
    return 0;
}

int CShapeRecset::SetShape(IShape* shape) {
    if (!ValidPosition()) return 0;
    return source_->SetShape(position_, shape);
}

int CShapeRecset::GetShape(IShape** shape, int newObject) {
    if (shape) *shape = nullptr;
    if (!shape || !ValidPosition()) return 0;
    return ReadRecordShape(source_.get(), position_, newObject ? nullptr : shape_.get(), shape);
}

int CShapeRecset::GetAttributes(IShapeAttr** attributes) {
    if (attributes) *attributes = nullptr;
    if (!attributes || !ValidPosition()) return 0;
    return source_->GetAttributes(position_, attributes);
}

int CShapeRecset::GetBounds(DRect* bounds) {
    if (!bounds || !ValidPosition()) return 0;
    return source_->GetBounds(position_, bounds);
}

int CShapeRecset::GetRecordCount() { return source_->GetRecordCount(); }

int CShapeRecset::MoveToFeature(const VARIANT* featureId) {
    int32_t id;
    if (!FeatureIdToInt32(featureId, &id)) return 0;
    return MoveToIndex(id);
}

int CShapeRecset::MoveToIndex(int index) {
    if (index < 0 || index >= source_->GetRecordCount()) return 0;
    position_ = index;
    return 1;
}

int CShapeRecset::GetFeatureID(VARIANT* featureId) {
    if (!featureId || !ValidPosition()) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = position_;
    return 1;
}

int CShapeRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = rect_;
    return 1;
}

int CShapeRecset::SetFieldValue(int field, const VARIANT* value) {
    if (!ValidPosition()) return 0;
    return source_->SetFieldValue(position_, field, value);
}

int CShapeRecset::Update() { return source_->Update(); }

int CShapeRecset::Delete() {
    if (!ValidPosition()) return 0;
    if (!source_->Delete(position_)) return 0;
    // Steps back only if the source's count now ends at or before the position.
    if (position_ >= source_->GetRecordCount()) --position_;
    return 1;
}

}  // namespace korvel

/*
 * Keeps a list of record ids and a position in it, and forwards reads and edits of the current
 * record to the direct-access source. Append fills the list but leaves the position at -1, so one
 * of the move methods or SetPosition must come before a record is used. Some methods go through
 * CurrentId and throw outside the list; GetShape, GetFeatureID and Delete test the position
 * themselves and answer 0.
 */
#include "datasources/cursors/CSearchRecset.h"

#include "datasources/cursors/CShapeRecset.h"
#include "geometry/common/Exceptions.h"
#include "geometry/planar/Distances.h"

#include <algorithm>
#include <limits>

namespace korvel {

CSearchRecset::CSearchRecset(IDirectAccess* source) : source_(source) {}

void CSearchRecset::Append(int32_t id, const DRect& bounds) {
    ids_.push_back(id);
    extent_.Union(bounds);
}

int32_t CSearchRecset::CurrentId() const {
    if (!ValidPosition()) throw CInvalidArgException();
    return ids_[static_cast<size_t>(position_)];
}

int CSearchRecset::MoveFirst() {
    if (ids_.empty()) return 0;
    position_ = 0;
    return 1;
}

int CSearchRecset::MoveNext() {
    // Widened to 64 bits because SetPosition takes any value, and adding 1 to the largest int32_t
    // would overflow. From -1 with three entries this moves to 0.
    if (static_cast<int64_t>(position_) + 1 >= static_cast<int64_t>(ids_.size())) return 0;
    ++position_;
    return 1;
}

int CSearchRecset::SetShape(IShape* shape) { return source_->SetShape(CurrentId(), shape); }

int CSearchRecset::GetShape(IShape** shape, int) {
    if (shape) *shape = nullptr;
    if (!shape || !ValidPosition()) return 0;
    // A new object for every record, as far as a caller can tell: the
    // shape handed out before is read into again only when nobody but this
    // cursor holds it any more, so its memory stays warm from record to
    // record.
    if (shape_) {
        // Release reports the references left after the paired AddRef: 1 means only shape_
        // remains, 2 that a caller still holds the object. The cursor then lets go of it, so the
        // caller's shape is not overwritten.
        shape_->AddRef();
        if (shape_->Release() != 1) shape_ = nullptr;
    }
    if (!shape_) shape_ = ComPtr<CShapeImpl>(new CShapeImpl());
    return ReadRecordShape(source_.get(), ids_[static_cast<size_t>(position_)], shape_.get(), shape);
}

int CSearchRecset::GetAttributes(IShapeAttr** attributes) {
    // Fetched before the null test, so a bad position throws even when attributes is null.
    const int32_t id = CurrentId();
    if (!attributes) return 0;
    *attributes = nullptr;
    return source_->GetAttributes(id, attributes);
}

int CSearchRecset::GetBounds(DRect* bounds) {
    const int32_t id = CurrentId();
    if (!bounds) return 0;
    return source_->GetBounds(id, bounds);
}

int CSearchRecset::MoveToFeature(const VARIANT* featureId) {
    int32_t id;
    if (!FeatureIdToInt32(featureId, &id)) return 0;
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) return 0;
    position_ = static_cast<int32_t>(found - ids_.begin());
    return 1;
}

int CSearchRecset::MoveToIndex(int index) {
    if (index < 0 || index >= static_cast<int>(ids_.size())) return 0;
    position_ = index;
    return 1;
}

int CSearchRecset::GetFeatureID(VARIANT* featureId) {
    // After the last entry is deleted the position is -1: guarded too.
    if (!featureId || !ValidPosition()) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = ids_[static_cast<size_t>(position_)];
    return 1;
}

int CSearchRecset::SortByDistance(double x, double y) {
    try {
        struct Entry {
            int32_t id;
            double distance;
        };
        std::vector<Entry> entries;
        entries.reserve(ids_.size());
        const CPointFloat64 point{x, y};
        ComPtr<CShapeImpl> reusable(new CShapeImpl());
        for (const int32_t id : ids_) {
            double distance = std::numeric_limits<double>::infinity();
            IShape* raw = nullptr;
            if (ReadRecordShape(source_.get(), id, reusable.get(), &raw)) {
                const ComPtr<IShape> shape = ComPtr<IShape>::Adopt(raw);
                const double d = DistanceToShape(point, shape.get());
                // A negative or NaN distance fails this test and stays at infinity, which also
                // keeps NaN out of the sort's comparison. Ids 10, 11, 12, 13 at distances 5,
                // unreadable, 2, 5 end up as 12, 10, 13, 11.
                if (d >= 0) distance = d;
            }
            entries.push_back({id, distance});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
        // Written back only after all shapes were read, so an exception while reading leaves the
        // old order.
        for (size_t i = 0; i < entries.size(); ++i) ids_[i] = entries[i].id;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CSearchRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = extent_;
    return 1;
}

int CSearchRecset::SetFieldValue(int field, const VARIANT* value) {
    return source_->SetFieldValue(CurrentId(), field, value);
}

int CSearchRecset::Update() { return source_->Update(); }

int CSearchRecset::Delete() {
    if (!ValidPosition()) return 0;
    // The source goes first: if it refuses, the list stays as it was.
    if (!source_->Delete(ids_[static_cast<size_t>(position_)])) return 0;
    ids_.erase(ids_.begin() + position_);
    // The following entry slides into this position. Deleting the last of three steps back from 2
    // to 1; deleting the only entry leaves -1.
    if (position_ >= static_cast<int32_t>(ids_.size())) --position_;
    return 1;
}

}  // namespace korvel

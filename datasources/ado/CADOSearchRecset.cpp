/*
 * Keeps a list of row bookmarks and serves reads by first moving a second cursor, `candidates_`,
 * to the bookmark at `position_`. Append fills the list and widens the extent. The Move methods
 * choose a position, and GetShape, GetAttributes and GetBounds go through Reposition before they
 * ask `candidates_` for data. GetFeatureID answers from the list alone, since the bookmark itself
 * is the feature id. SortByDistance reorders the list, so an index taken before the sort may mean
 * another row afterwards.
 */
#include "datasources/ado/CADOSearchRecset.h"

#include "datasources/ZeroOnThrow.h"
#include "geometry/planar/Distances.h"

#include <algorithm>
#include <numeric>

namespace korvel {

namespace {

// Compares in the stored bookmark's type: a stored VT_I4 7 matches a wanted text "7", because the
// text is converted to 7 first. A value that cannot be converted is simply no match.
bool SameBookmark(const Variant& stored, const VARIANT& wanted) {
    Variant converted = Variant::CopyIndirect(wanted);
    if (converted.vt() != stored.vt() && FAILED(converted.ChangeType(stored.vt()))) return false;
    switch (stored.vt()) {
        case VT_R8: case VT_DATE: return converted.get().dblVal == stored.get().dblVal;
        case VT_I4: return converted.get().lVal == stored.get().lVal;
        case VT_BSTR: return converted.ToText() == stored.ToText();
        default: break;
    }
    // Types without a case above are compared as text, on copies because ChangeType converts in
    // place and `stored` must keep its type.
    Variant a = stored, b = converted;
    return SUCCEEDED(a.ChangeType(VT_BSTR)) && SUCCEEDED(b.ChangeType(VT_BSTR)) && a.ToText() == b.ToText();
}

}  // namespace

CADOSearchRecset::CADOSearchRecset(_Recordset* recordset, IRecset* candidates)
    : recordset_(recordset), candidates_(candidates) {}

void CADOSearchRecset::Append(const VARIANT& bookmark, const DRect& bounds) {
    bookmarks_.emplace_back(bookmark);
    extent_.Union(bounds);
}

bool CADOSearchRecset::Reposition() {
    return Valid() && candidates_->MoveToFeature(&bookmarks_[static_cast<size_t>(position_)].get());
}

int CADOSearchRecset::MoveFirst() {
    position_ = 0;
    return 1;
}

int CADOSearchRecset::MoveNext() {
    // The test for >= 0 comes before the cast, which would turn a negative number into a huge
    // size_t. With three bookmarks and position 2, 3 < 3 fails: the answer is 0 and the position
    // stays on the last row.
    if (position_ + 1 >= 0 && static_cast<size_t>(position_ + 1) < bookmarks_.size()) {
        ++position_;
        return 1;
    }
    return 0;
}

int CADOSearchRecset::GetShape(IShape** shape, int newObject) {
    if (shape) *shape = nullptr;
    return Reposition() ? candidates_->GetShape(shape, newObject) : 0;
}

int CADOSearchRecset::GetAttributes(IShapeAttr** attributes) {
    if (attributes) *attributes = nullptr;
    return Reposition() ? candidates_->GetAttributes(attributes) : 0;
}

int CADOSearchRecset::GetBounds(DRect* bounds) { return Reposition() ? candidates_->GetBounds(bounds) : 0; }

int CADOSearchRecset::MoveToFeature(const VARIANT* featureId) {
    if (!featureId) return 0;
    return Guard([&] {
        for (size_t i = 0; i < bookmarks_.size(); ++i) {
            if (!SameBookmark(bookmarks_[i], *featureId)) continue;
            // The position changes only after the candidate cursor has accepted the bookmark, so a
            // refused move leaves the old row current.
            if (!candidates_->MoveToFeature(&bookmarks_[i].get())) return 0;
            position_ = static_cast<int32_t>(i);
            return 1;
        }
        return 0;
    });
}

int CADOSearchRecset::MoveToIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= bookmarks_.size()) return 0;
    position_ = index;
    return candidates_->MoveToFeature(&bookmarks_[static_cast<size_t>(index)].get());
}

int CADOSearchRecset::GetFeatureID(VARIANT* featureId) {
    if (!featureId || !Valid()) return 0;
    // The old contents are released here, so the caller must pass an initialised VARIANT.
    VariantClear(featureId);
    return SUCCEEDED(VariantCopyInd(featureId, &bookmarks_[static_cast<size_t>(position_)].get())) ? 1 : 0;
}

int CADOSearchRecset::SortByDistance(double x, double y) {
    return Guard([&] {
        position_ = 0;
        std::vector<double> distances;
        distances.reserve(bookmarks_.size());
        for (const Variant& bookmark : bookmarks_) {
            ComPtr<IShape> shape;
            // One unreadable shape ends the sort before the list is touched: the order stays as it
            // was, with the position already back at the first row.
            if (!candidates_->MoveToFeature(&bookmark.get()) || !candidates_->GetShape(shape.put(), 1) || !shape)
                return 0;
            distances.push_back(DistanceToShape(CPointFloat64{x, y}, shape.get()));
        }
        std::vector<size_t> order(bookmarks_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Indices are sorted instead of the bookmarks, so distances[i] still belongs to
        // bookmarks_[i]. Distances 5, 2, 2 give the order 1, 2, 0: equal distances keep their
        // earlier order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distances[a] < distances[b]; });
        std::vector<Variant> sorted;
        sorted.reserve(order.size());
        for (size_t i : order) sorted.push_back(std::move(bookmarks_[i]));
        bookmarks_ = std::move(sorted);
        return 1;
    });
}

int CADOSearchRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = extent_;
    return 1;
}

}  // namespace korvel

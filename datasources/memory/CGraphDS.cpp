/*
 * Keeps graphic items in memory and serves them as records with shapes, attributes, bounds and
 * rectangle searches. Items live in slots that stay put when others are removed; ranks_ translates
 * between slots and the record numbers callers use, which count live slots alone. The spatial
 * index is filled lazily: adding an item leaves it alone, and RefreshIndex catches up before a
 * search. The cached extent and the index are tied to the shape edit epoch, because a shape object
 * can be changed from outside after it was stored.
 */
#include "datasources/memory/CGraphDS.h"

#include "datasources/FiniteShape.h"
#include "datasources/IRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/memory/CRecordListRecset.h"
#include "datasources/memory/LeadingNumber.h"
#include "geometry/shape/ShapeEditEpoch.h"

#include <algorithm>

namespace korvel {

namespace {

// Removed slots are dropped once there are this many and they outnumber the
// live ones.
constexpr size_t kCompactAllowance = 4096;

// True when `inner` lies inside `outer` without touching an edge: taking it
// away cannot shrink `outer`.
bool StrictlyInside(const DRect& inner, const DRect& outer) {
    return inner.xmin > outer.xmin && inner.xmax < outer.xmax && inner.ymin > outer.ymin && inner.ymax < outer.ymax;
}

// Zero is accepted as well; GetFieldWidth answers the default width for it.
bool IsStoredWidth(int width) { return width >= 0 && width <= CGraphDS::kDefaultFieldWidth; }

ComPtr<IShape> ShapeOfItem(const SGraphItem& item) {
    ComPtr<IShape> shape;
    if (item.shape) item.shape->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()));
    return shape;
}

// A shape's bounds; empty when it has none, or when they are not finite (a
// host may move a point of a kept shape object to infinity): such an item
// has no box, so it stays out of the extent and the index.
DRect BoundsOf(IShape* shape) {
    DRect bounds;
    if (!FiniteBounds(shape, &bounds)) return DRect();
    return bounds;
}

}  // namespace

CGraphDS::CGraphDS() = default;

CGraphDS::~CGraphDS() = default;

DRect CGraphDS::ShapeBounds(const SGraphItem& item) { return BoundsOf(ShapeOfItem(item).get()); }

int CGraphDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    try {
        const uint64_t epoch = ShapeEditEpoch();
        // After an edit of a kept shape object the pass that brings the index
        // up to date yields the extent as well.
        if (epoch != checkedEpoch_) RefreshIndex();
        // The refresh above leaves the cached extent out of date when some live item has no shape,
        // and then the walk below decides.
        if (extentValid_ && extentEpoch_ == epoch) {
            *extent = extent_;
            return 1;
        }
        DRect walked;
        // If the first item has a box, the second no shape and the third a box, the answer is the
        // first box alone, and nothing is cached.
        for (const Slot& slot : slots_) {
            if (!slot.live) continue;
            ComPtr<IShape> shape = ShapeOfItem(slot.item);
            if (!shape) {
                // Without a shape the walk stops, and the next read walks
                // again.
                *extent = walked;
                return 1;
            }
            walked.Union(BoundsOf(shape.get()));
        }
        extent_ = walked;
        extentValid_ = true;
        // Stamped with the epoch read before the walk, so an edit made meanwhile leaves the cached
        // extent out of date instead of passing for current.
        extentEpoch_ = epoch;
        *extent = walked;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

bool CGraphDS::HasCurrentExtent() const { return extentValid_ && extentEpoch_ == ShapeEditEpoch(); }

// Tells whether the item can go without changing the cached extent. With an extent of 0 to 10 on
// both axes, a box from 2 to 5 can go, but one from 0 to 5 touches an edge and may be what holds
// it there. SetItem and RemoveItem must ask while the old item is still in its slot.
bool CGraphDS::LeavesExtent(const SGraphItem& item) const {
    if (!HasCurrentExtent()) return false;
    const ComPtr<IShape> shape = ShapeOfItem(item);
    if (!shape) return false;
    const DRect bounds = BoundsOf(shape.get());
    return bounds.IsEmpty() || StrictlyInside(bounds, extent_);
}

// Brings the index up to date in one of two ways: a full pass over the live slots after a shape
// edit, or just the slots appended since the last call.
void CGraphDS::RefreshIndex() {
    const uint64_t epoch = ShapeEditEpoch();
    if (epoch != checkedEpoch_) {
        // Some shape object was edited: every item's bounds are read again,
        // and the extent comes out of the same pass.
        DRect extent;
        bool complete = true;
        for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
            if (!slots_[slot].live) continue;
            ComPtr<IShape> shape = ShapeOfItem(slots_[slot].item);
            DRect bounds;
            if (shape) {
                bounds = BoundsOf(shape.get());
            } else {
                complete = false;
            }
            if (complete) extent.Union(bounds);
            // The order of the test matters: index_.Bounds is asked only for slots below
            // indexedSlots_. Items whose box did not change skip the index update.
            if (slot >= indexedSlots_ || !(bounds == index_.Bounds(slot))) index_.Set(slot, bounds);
        }
        if (complete) {
            extent_ = extent;
            extentValid_ = true;
            extentEpoch_ = epoch;
        }
        // The epoch and indexedSlots_ advance only after their pass is through, so if a step
        // throws, the next call does the work again.
        checkedEpoch_ = epoch;
    } else {
        for (uint32_t slot = indexedSlots_; slot < slots_.size(); ++slot) {
            // Slots removed before they were ever indexed are skipped here, which is why
            // RemoveItem need not touch the index for them.
            if (slots_[slot].live) index_.Set(slot, ShapeBounds(slots_[slot].item));
        }
    }
    indexedSlots_ = static_cast<uint32_t>(slots_.size());
}

int CGraphDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        IDirectAccess* self = static_cast<IDirectAccess*>(this);
        // A query covering the whole extent of items that all have a shape
        // selects every record: no need to ask the index.
        RefreshIndex();
        // Only a known extent is used here: working it out would cost a walk
        // over every item.
        if (HasCurrentExtent() && query.ContainsRect(extent_) && !extent_.IsEmpty()) {
            ComPtr<IRecset> all(new CShapeRecset(0, query, self));
            *result = all.detach();
            return 1;
        }
        std::vector<uint32_t> slots;
        index_.Search(query, &slots);
        std::vector<int32_t> records;
        records.reserve(slots.size());
        // The index knows slots, while the recordset needs record numbers. With slots 1 and 3
        // removed, slot 5 has the live slots 0, 2 and 4 before it and becomes record 3.
        for (uint32_t slot : slots) records.push_back(static_cast<int32_t>(ranks_.PositionOf(slot)));
        ComPtr<IRecset> found(new CRecordListRecset(self, query, std::move(records)));
        *result = found.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphDS::GetFieldWidth(int index) {
    if (index != 0 && index != 1) return 0;
    const int width = index == 0 ? labelWidth_ : tagWidth_;
    return width == 0 ? kDefaultFieldWidth : width;
}

// The pointer leads into slots_, so it must not be kept across a call that adds items, compacts or
// clears.
const SGraphItem* CGraphDS::ItemAt(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= ranks_.LiveCount()) return nullptr;
    return &slots_[ranks_.SlotAt(static_cast<uint32_t>(index))].item;
}

int CGraphDS::GetShapeObject(int record, IShape** shape) {
    if (!shape) return 0;
    *shape = nullptr;
    const SGraphItem* item = ItemAt(record);
    if (!item) return 0;
    ComPtr<IShape> own = ShapeOfItem(*item);
    if (!own) return 0;
    *shape = own.detach();
    return 1;
}

int CGraphDS::GetAttributes(int record, IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    try {
        const SGraphItem* item = ItemAt(record);
        if (!item) return 0;
        // The attributes get their own copy of the item, so a later SetItem or RemoveItem does not
        // replace what they read. The record number is fixed at this moment too.
        ComPtr<IShapeAttr> made(new CGraphAttr(this, *item, record));
        *attributes = made.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphDS::GetBounds(int record, DRect* bounds) {
    if (!bounds) return 0;
    const SGraphItem* item = ItemAt(record);
    if (!item) return 0;
    const DRect box = BoundsOf(ShapeOfItem(*item).get());
    // An item without a box answers 0 and leaves *bounds as it was.
    if (box.IsEmpty()) return 0;
    *bounds = box;
    return 1;
}

int CGraphDS::AddItem(const SGraphItem& item) {
    try {
        Slot slot{item, true};
        // Strictly rising ids are what allow the binary search in FindItem, so a duplicate ends it
        // too: 9 added after 9 is not ascending. The last slot counts even when removed, since it
        // keeps its id.
        const bool ascending = slots_.empty() || slots_.back().item.id < item.id;
        slots_.push_back(std::move(slot));
        try {
            // slots_ and ranks_ must stay equally long; if the rank cannot be added, the slot is
            // taken back before the error goes on.
            ranks_.Append();
        } catch (...) {
            slots_.pop_back();
            throw;
        }
        if (!ascending) idsAscending_ = false;
        // A current extent can simply grow by the new box. The index is not updated here;
        // RefreshIndex sees the slot through indexedSlots_.
        if (HasCurrentExtent()) {
            if (ComPtr<IShape> shape = ShapeOfItem(item)) {
                extent_.Union(BoundsOf(shape.get()));
            } else {
                InvalidateExtent();
            }
        } else {
            InvalidateExtent();
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphDS::GetItem(int index, SGraphItem* item) const {
    const SGraphItem* found = ItemAt(index);
    if (!found || !item) return 0;
    try {
        *item = *found;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphDS::SetItem(int index, const SGraphItem& item) {
    if (index < 0 || static_cast<uint32_t>(index) >= ranks_.LiveCount()) return 0;
    try {
        // Copying first means that a failed copy leaves the stored item unchanged.
        SGraphItem copy = item;
        const uint32_t slot = ranks_.SlotAt(static_cast<uint32_t>(index));
        // Any change of id gives up the binary search, without checking whether the order still
        // holds.
        if (copy.id != slots_[slot].item.id) idsAscending_ = false;
        // Must come before the slot is overwritten, as it measures the old box. With an extent of
        // 0 to 10, an old box of 2 to 5 and a new one of 8 to 12, the extent just grows to 12.
        const bool keepExtent = LeavesExtent(slots_[slot].item);
        slots_[slot].item = std::move(copy);
        const ComPtr<IShape> shape = ShapeOfItem(slots_[slot].item);
        const DRect bounds = BoundsOf(shape.get());
        // Slots not yet indexed are left to RefreshIndex, which will read the new item.
        if (slot < indexedSlots_) index_.Set(slot, bounds);
        if (keepExtent && shape) {
            extent_.Union(bounds);
        } else {
            InvalidateExtent();
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

// Answers 1 after a removal; an index out of range changes nothing and answers the item count. The
// slot is only marked dead, so the slot numbers held by ranks_ and index_ stay valid.
int CGraphDS::RemoveItem(int index) {
    const int count = GetItemCount();
    if (index < 0 || index >= count) return count;
    const uint32_t slot = ranks_.SlotAt(static_cast<uint32_t>(index));
    if (!LeavesExtent(slots_[slot].item)) InvalidateExtent();
    // The id stays with the removed slot, so the ids still rise with the
    // slots.
    const int32_t id = slots_[slot].item.id;
    slots_[slot].item = SGraphItem();
    slots_[slot].item.id = id;
    slots_[slot].live = false;
    ranks_.Kill(slot);
    if (slot < indexedSlots_) index_.Remove(slot);
    // Comes last because compacting renumbers the slots, after which the local slot number means
    // nothing.
    CompactIfSparse();
    return 1;
}

int CGraphDS::RemoveItemByKey(int32_t id) {
    const int index = FindItem(id);
    if (index < 0) return GetItemCount();
    return RemoveItem(index);
}

// Finds the record number of a live item by id, or -1. While ids rise, a binary search runs over
// live and removed slots together, and a hit on a removed one means not found. Otherwise the live
// slots are walked in order and the first match wins among duplicates.
int CGraphDS::FindItem(int32_t id) const {
    if (idsAscending_) {
        const auto it = std::lower_bound(slots_.begin(), slots_.end(), id,
                                         [](const Slot& slot, int32_t wanted) { return slot.item.id < wanted; });
        if (it == slots_.end() || it->item.id != id || !it->live) return -1;
        return static_cast<int>(ranks_.PositionOf(static_cast<uint32_t>(it - slots_.begin())));
    }
    int position = 0;
    for (const Slot& slot : slots_) {
        if (!slot.live) continue;
        if (slot.item.id == id) return position;
        ++position;
    }
    return -1;
}

void CGraphDS::CompactIfSparse() {
    const size_t live = ranks_.LiveCount();
    const size_t removed = slots_.size() - live;
    // Both limits must be passed: 5000 removed beside 4000 live compacts, 5000 beside 6000 does
    // not, and exactly 4096 removed never does. This spreads the cost of the copying over many
    // removals.
    if (removed <= kCompactAllowance || removed <= live) return;
    std::vector<Slot> kept;
    // Reserving first puts the allocation before any slot is moved out of slots_.
    kept.reserve(live);
    for (Slot& slot : slots_) {
        if (slot.live) kept.push_back(std::move(slot));
    }
    slots_ = std::move(kept);
    ranks_.Reset(static_cast<uint32_t>(slots_.size()));
    // The index is keyed by the old slot numbers, so it is emptied and refilled by the next
    // RefreshIndex. Record numbers and the extent stay as they are, because the live items keep
    // their order.
    index_.Clear();
    indexedSlots_ = 0;
    // Worked out anew: dropping removed slots may have taken away the ids that broke the order,
    // which brings the binary search back.
    idsAscending_ = true;
    for (size_t i = 1; i < slots_.size() && idsAscending_; ++i)
        idsAscending_ = slots_[i - 1].item.id < slots_[i].item.id;
}

void CGraphDS::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    ranks_.Clear();
    index_.Clear();
    indexedSlots_ = 0;
    idsAscending_ = true;
    InvalidateExtent();
}

void CGraphDS::SetFieldWidths(int labelWidth, int tagWidth) {
    // The widths are checked separately; one out of range keeps its former value while the other
    // is still taken.
    if (IsStoredWidth(labelWidth)) labelWidth_ = labelWidth;
    if (IsStoredWidth(tagWidth)) tagWidth_ = tagWidth;
}

CGraphAttr::CGraphAttr(CGraphDS* source, SGraphItem item, int record)
    : source_(source), item_(std::move(item)), record_(record) {}

int CGraphAttr::GetString(int field, IString* text) {
    if (!text) return 0;
    if (field == 0) return text->SetText(item_.label.c_str());
    try {
        // Conversion works on a copy, so the tag keeps its own type for GetValue. An empty tag or
        // a failed conversion gives empty text.
        Variant value(item_.tag);
        if (!value.IsEmpty() && SUCCEEDED(value.ChangeType(VT_BSTR)) && value.get().bstrVal) {
            const VARIANT& v = value.get();
            return text->SetText(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)).c_str());
        }
    } catch (const std::exception&) {
    }
    return text->SetText(u"");
}

int CGraphAttr::GetInteger(int field, int32_t* value) {
    if (!value) return 0;
    if (field == 0) {
        *value = LeadingInteger(item_.label);
        return 1;
    }
    try {
        Variant tag(item_.tag);
        // A tag that does not convert answers 0 and leaves *value untouched.
        if (FAILED(tag.ChangeType(VT_I4))) return 0;
        *value = tag.get().lVal;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphAttr::GetDouble(int field, double* value) {
    if (!value) return 0;
    if (field == 0) {
        *value = LeadingDouble(item_.label);
        return 1;
    }
    try {
        Variant tag(item_.tag);
        if (FAILED(tag.ChangeType(VT_R8))) return 0;
        *value = tag.get().dblVal;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CGraphAttr::GetValue(int field, VARIANT* value) {
    if (!value) return 0;
    // This frees what the caller's variant held, so it must be initialized beforehand.
    VariantClear(value);
    if (field == 0) {
        value->bstrVal = SysAllocStringLen(item_.label.data(), static_cast<UINT>(item_.label.size()));
        if (!value->bstrVal) return 0;
        // The type is set only once the string exists; if the allocation fails, the variant stays
        // empty.
        value->vt = VT_BSTR;
        return 1;
    }
    return SUCCEEDED(item_.tag.CopyTo(value)) ? 1 : 0;
}

int CGraphAttr::GetFeatureID(VARIANT* featureId) {
    if (!featureId) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    // The feature id is the record number from when the attributes were made, not the item's id,
    // and it does not follow later removals.
    featureId->lVal = record_;
    return 1;
}

}  // namespace korvel

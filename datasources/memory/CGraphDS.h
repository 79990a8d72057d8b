// The in-memory item store behind the DynamicLayer: items in insertion
// order, each record a host's shape with the fields LABEL and TAG.
//
// Records are the items' positions, so they renumber when an item goes.
// The store answers rectangle and region searches from an index of the
// items' bounds. Items keep the host's shape objects by reference, and a
// host may move such an object without telling the store: whoever hands the
// store a shape object marks it (WatchShapeObject), and the store reads
// every item's bounds again (one pass) before the next search or extent
// read after a marked object was edited.
//
// Nothing is locked: the owner and the renders use the store from one
// thread.
#ifndef KORVEL_DATASOURCES_MEMORY_CGRAPHDS_H
#define KORVEL_DATASOURCES_MEMORY_CGRAPHDS_H

#include "datasources/IRecset.h"
#include "datasources/memory/CLabelTagDS.h"
#include "datasources/memory/CRecordIndex.h"
#include "datasources/memory/CSlotRanks.h"
#include "datasources/memory/SGraphItem.h"

#include <cstdint>
#include <vector>

namespace korvel {

class CGraphDS final : public CLabelTagDS {
public:
    // The width reported for LABEL and TAG while none is stored.
    static constexpr int kDefaultFieldWidth = 254;

    // Empty, shape kind 0, no reference.
    CGraphDS();
    ~CGraphDS() override;

    // IGeoDS
    int GetSourceKind() override { return SourceKind::Items; }
    int GetShapeKind() override { return shapeKind_; }
    // The union of the items' extents in order; an item without a shape
    // ends the walk, and that partial extent is not kept.
    int GetExtent(DRect* extent) override;
    // All records when the query covers the extent, else those whose bounds
    // meet it.
    int SearchRect(const DRect& query, IRecset** result) override;
    // Empties the store.
    void Close() override { Clear(); }

    // IFieldDesc: the widths of LABEL and TAG.
    int GetFieldWidth(int index) override;

    // IDirectAccess
    int GetRecordCount() override { return static_cast<int>(ranks_.LiveCount()); }
    // The item's IShape with one reference; 0 without one.
    int GetShapeObject(int record, IShape** shape) override;
    int ReadShape(int, IShapeEx*) override { return 0; }
    int GetAttributes(int record, IShapeAttr** attributes) override;
    int GetBounds(int record, DRect* bounds) override;

    // Item operations by position.
    [[nodiscard]] int GetItemCount() const { return static_cast<int>(ranks_.LiveCount()); }
    // 1, or 0 when the copy failed (nothing is added).
    int AddItem(const SGraphItem& item);
    // 0 when `index` is not a position.
    int GetItem(int index, SGraphItem* item) const;
    int SetItem(int index, const SGraphItem& item);
    // 1; when `index` is not a position nothing changes and the count is
    // answered.
    int RemoveItem(int index);
    // RemoveItem of the first item with the id; the count when none has it.
    int RemoveItemByKey(int32_t id);
    // The position of the first item with the id; -1 when none has it.
    [[nodiscard]] int FindItem(int32_t id) const;
    void Clear();
    // Each width is stored only when it is from 0 to 254 (0 meaning 254).
    void SetFieldWidths(int labelWidth, int tagWidth);
    void SetShapeKind(int kind) { shapeKind_ = kind; }

    // The item at a position without copying it; null for any other index.
    // Valid until the store changes.
    [[nodiscard]] const SGraphItem* ItemAt(int index) const;

private:
    struct Slot {
        SGraphItem item;
        bool live = true;
    };

    [[nodiscard]] static DRect ShapeBounds(const SGraphItem& item);
    // Brings the index up to date: slots appended since, and the bounds of
    // every item when a host edited shape objects since the last check.
    void RefreshIndex();
    // Drops removed slots once they outnumber the live ones.
    void CompactIfSparse();
    void InvalidateExtent() { extentValid_ = false; }
    // The extent is known and no kept shape object was edited since.
    [[nodiscard]] bool HasCurrentExtent() const;
    // True when taking the item away leaves the known extent as it is.
    [[nodiscard]] bool LeavesExtent(const SGraphItem& item) const;

    std::vector<Slot> slots_;
    CSlotRanks ranks_;
    CRecordIndex index_;
    uint32_t indexedSlots_ = 0;
    uint64_t checkedEpoch_ = 0;
    // True while the ids rise strictly with the slots, so FindItem can
    // search them by halves.
    bool idsAscending_ = true;

    int shapeKind_ = 0;
    int labelWidth_ = 0;
    int tagWidth_ = 0;
    DRect extent_;
    bool extentValid_ = false;
    uint64_t extentEpoch_ = 0;
};

// The attributes of one item: a copy of it with its record number.
class CGraphAttr final : public CInternalObject<IShapeAttr> {
public:
    CGraphAttr(CGraphDS* source, SGraphItem item, int record);

    int GetFieldCount() override { return source_->GetFieldCount(); }
    int GetFieldName(int index, IString* name) override { return source_->GetFieldName(index, name); }
    int GetFieldWidth(int index) override { return source_->GetFieldWidth(index); }
    int GetFieldDecimals(int index) override { return source_->GetFieldDecimals(index); }
    int GetFieldType(int index) override { return source_->GetFieldType(index); }

    // Field 0 the label; any other field the tag, converted.
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;
    // The record number as VT_I4 (not the item's id).
    int GetFeatureID(VARIANT* featureId) override;

    [[nodiscard]] const SGraphItem& Item() const { return item_; }

private:
    ComPtr<CGraphDS> source_;
    SGraphItem item_;
    int record_;
};

}  // namespace korvel

#endif

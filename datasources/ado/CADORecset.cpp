/*
 * Walks the rows of an ADO recordset and turns the current row into a shape, bounds, attributes or
 * an id. The position lives in the recordset itself, and shape_ caches that row's decoded
 * geometry, so each method that moves the cursor must clear it. A filtered walk starts with
 * MoveFirst, which picks between testing rows one by one and jumping by bookmark through the
 * source's cached bounds. Calls into ADO run inside Guard, so a failed one answers 0.
 */
#include "datasources/ado/CADORecset.h"

#include "datasources/CPointShape.h"
#include "datasources/FiniteShape.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/ado/CADOAttrImpl.h"
#include "geometry/FiniteRect.h"

namespace korvel {

CADORecset::CADORecset(CADODS* source, int filter, const DRect& rect)
    : filter_(filter),
      rect_(rect),
      x_(source->XColumn()),
      y_(source->YColumn()),
      shapeColumn_(source->ShapeColumn()),
      source_(source) {
    // A cursor of its own, so that other walks of the source, searches and
    // draws leave its row alone. A recordset that cannot be cloned is
    // shared.
    _Recordset* shared = source->Recordset();
    if (!shared) throw AdoCallFailed(E_POINTER);
    // The field cache must belong to the recordset being walked: a clone gets its own, a shared
    // recordset keeps the source's.
    if (SUCCEEDED(shared->Clone(adLockReadOnly, recordset_.put())) && recordset_) {
        fields_ = std::make_shared<AdoFieldCache>(FieldsOf(recordset_.get()).get());
    } else {
        recordset_ = ComPtr<_Recordset>(shared);
        fields_ = source->FieldCache();
    }
}

_Recordset* CADORecset::Cursor() const {
    // After the source's Close every read answers 0, also over a clone.
    if (!source_->Recordset()) throw AdoCallFailed(E_POINTER);
    return recordset_.get();
}

int CADORecset::AdvanceByBounds(bool move) {
    const auto& rows = *rowBounds_;
    // With row_ at 1 and the next hit at row 3, a move starts at 2, skips it and sets the bookmark
    // of 3. Without a move, the row at row_ is tested too.
    size_t next = move ? row_ + 1 : row_;
    while (next < rows.size() && !RectsIntersect(rect_, rows[next].bounds)) ++next;
    shape_ = nullptr;
    row_ = next;
    if (next >= rows.size()) {
        // Past the last row, as a walk that stepped over every row ends.
        if (!rows.empty()) {
            AdoCheck(Cursor()->MoveLast());
            AdoCheck(Cursor()->MoveNext());
        }
        return 0;
    }
    AdoCheck(Cursor()->put_Bookmark(rows[next].bookmark.get()));
    return 1;
}

int CADORecset::Advance(bool move) {
    if (rowBounds_) return AdvanceByBounds(move);
    for (;;) {
        // ADO raises an error for MoveNext at the end, so the end is tested before the move as
        // well as after it.
        if (AtEndOf(Cursor())) return 0;
        if (move) {
            AdoCheck(Cursor()->MoveNext());
            shape_ = nullptr;
        }
        if (AtEndOf(Cursor())) return 0;
        if (filter_) {
            DRect bounds;
            if (!GetBounds(&bounds) || !RectsIntersect(rect_, bounds)) {
                // A row without bounds counts as a miss. Setting move lets a walk begun by
                // MoveFirst get past a first row that misses.
                move = true;
                continue;
            }
        }
        return 1;
    }
}

int CADORecset::MoveFirst() {
    return Guard([&] {
        shape_ = nullptr;
        // ADO fails this call on an empty recordset, so the unfiltered case can return 1 without
        // testing for the end.
        AdoCheck(Cursor()->MoveFirst());
        // The pointer refers to a vector inside the source, which source_ keeps alive. Null leaves
        // the walk on the row-by-row path.
        if (filter_ && !rowBounds_) rowBounds_ = source_->RowBounds();
        row_ = 0;
        return filter_ ? Advance(false) : 1;
    });
}

int CADORecset::MoveNext() {
    return Guard([&] { return Advance(true); });
}

void CADORecset::ReadShape() {
    (void)Cursor();
    if (shape_) return;
    // Built locally and stored last, so a throw leaves shape_ null. Point values that do not
    // convert also leave it null, and GetShape then returns 0.
    ComPtr<IShape> made;
    if (x_ >= 0 && y_ >= 0) {
        const Variant x = fields_->Value(x_);
        const Variant y = fields_->Value(y_);
        double px = 0, py = 0;
        if (IsNullGeometry(x.get()) || IsNullGeometry(y.get()))
            NullShape(made.put());
        else if (PointFromValues(x.get(), y.get(), &px, &py))
            FiniteOrNullShape(ComPtr<IShape>(new CPointShape(px, py)).detach(), made.put());
    } else if (shapeColumn_ >= 0) {
        const Variant value = fields_->Value(shapeColumn_);
        if (IsNullGeometry(value.get()))
            NullShape(made.put());
        else
            DecodeShapeValue(value.get(), made.put());
    }
    shape_ = made;
}

int CADORecset::GetShape(IShape** shape, int) {
    if (!shape) return 0;
    *shape = nullptr;
    return Guard([&] {
        ReadShape();
        if (!shape_) return 0;
        *shape = ComPtr<IShape>(shape_).detach();
        return 1;
    });
}

int CADORecset::GetAttributes(IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    return Guard([&] {
        (void)Cursor();
        Variant id;
        // A recordset without bookmarks still yields attributes, with an empty id.
        if (!GetFeatureID(id.Out())) id.Clear();
        *attributes = ComPtr<IShapeAttr>(new CADOAttrImpl(fields_, id.get())).detach();
        return 1;
    });
}

int CADORecset::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    return Guard([&] {
        (void)Cursor();
        // Points skip building a shape, which keeps filtered walks cheap: x 3 and y 4 give the
        // rectangle 3, 4, 3, 4.
        if (!shape_ && x_ >= 0 && y_ >= 0) {
            double x = 0, y = 0;
            if (!PointFromValues(fields_->Value(x_).get(), fields_->Value(y_).get(), &x, &y)) return 0;
            const DRect point(x, y, x, y);
            if (!IsFiniteRect(point)) return 0;
            *bounds = point;
            return 1;
        }
        ReadShape();
        return FiniteBounds(shape_.get(), bounds);
    });
}

int CADORecset::GetRecordCount() {
    return Guard([&] {
        // ADO itself reports -1 when the cursor cannot tell its count.
        int32_t count = -1;
        AdoCheck(Cursor()->get_RecordCount(&count));
        return static_cast<int>(count);
    });
}

int CADORecset::MoveToFeature(const VARIANT* featureId) {
    if (!featureId) return 0;
    return Guard([&] {
        shape_ = nullptr;
        // The bookmark type is learned once, from the current row or else from the argument. If
        // bookmarks are VT_R8, the VT_I4 from MoveToIndex is converted first.
        if (bookmarkType_ == 0) {
            Variant current;
            bookmarkType_ = SUCCEEDED(Cursor()->get_Bookmark(current.Out())) ? current.vt() : featureId->vt;
        }
        Variant bookmark = Variant::CopyIndirect(*featureId);
        if (bookmark.vt() != bookmarkType_ && FAILED(bookmark.ChangeType(bookmarkType_))) return 0;
        return SUCCEEDED(Cursor()->put_Bookmark(bookmark.get())) ? 1 : 0;
    });
}

int CADORecset::MoveToIndex(int index) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = index;
    return MoveToFeature(&id);
}

int CADORecset::GetFeatureID(VARIANT* featureId) {
    if (!featureId) return 0;
    return Guard([&] {
        if (!SupportsFeatureID()) return 0;
        // Frees what the caller's variant held, so it must arrive initialised.
        VariantClear(featureId);
        return SUCCEEDED(Cursor()->get_Bookmark(featureId)) ? 1 : 0;
    });
}

int CADORecset::SupportsFeatureID() {
    return Guard([&] {
        VARIANT_BOOL supports = VARIANT_FALSE;
        AdoCheck(Cursor()->Supports(adBookmark, &supports));
        // VARIANT_TRUE is -1, so it is mapped to 1.
        return supports ? 1 : 0;
    });
}

// Answers the search rectangle, not the extent of the rows found.
int CADORecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = rect_;
    return 1;
}

}  // namespace korvel

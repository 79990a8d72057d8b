// The cursors over an ADO source: CADORecset walks the recordset's rows
// (optionally keeping only those whose bounds meet a rectangle);
// CADOSearchRecset holds the bookmarks of the rows a region search kept.
#ifndef KORVEL_DATASOURCES_ADO_CADORECSET_H
#define KORVEL_DATASOURCES_ADO_CADORECSET_H

#include "datasources/ado/CADODS.h"
#include "datasources/cursors/CBaseRecset.h"

#include <vector>

namespace korvel {

class CADORecset final : public CBaseRecset {
public:
    CADORecset(CADODS* source, int filter, const DRect& rect);

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // All rows of the recordset: the filter is not applied.
    int GetRecordCount() override;
    // The recordset's Bookmark; an argument of another type is converted.
    int MoveToFeature(const VARIANT* featureId) override;
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override;
    int SortByDistance(double, double) override { return 0; }
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    int Advance(bool move);
    void ReadShape();

    ComPtr<_Recordset> recordset_;
    int filter_;
    DRect rect_;
    int x_, y_, shapeColumn_;
    ComPtr<CADODS> source_;
    ComPtr<IShape> shape_;
    VARTYPE bookmarkType_ = 0;
    AdoFieldCache fields_;
};

class CADOSearchRecset final : public CBaseRecset {
public:
    CADOSearchRecset(_Recordset* recordset, IRecset* candidates);

    void Append(const VARIANT& bookmark, const DRect& bounds);
    [[nodiscard]] size_t Count() const { return bookmarks_.size(); }

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    int GetRecordCount() override { return static_cast<int>(bookmarks_.size()); }
    // Positions on the bookmark equal to the argument (converted to the
    // bookmarks' type); 0 when no kept row has it, the position unchanged.
    int MoveToFeature(const VARIANT* featureId) override;
    int MoveToIndex(int index) override;
    int GetFeatureID(VARIANT* featureId) override;
    int SupportsFeatureID() override { return 1; }
    int SortByDistance(double x, double y) override;
    int GetExtent(DRect* extent) override;
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    [[nodiscard]] bool Valid() const { return position_ >= 0 && static_cast<size_t>(position_) < bookmarks_.size(); }
    bool Reposition();

    ComPtr<_Recordset> recordset_;
    ComPtr<IRecset> candidates_;
    int32_t position_ = 0;
    std::vector<Variant> bookmarks_;
    DRect extent_;
};

}  // namespace korvel

#endif

// The rows an ADO source's region search kept, held as bookmarks. Every
// read first moves the candidate cursor to the stored bookmark, so the
// cursor stays right while other walks of the recordset interleave.
#ifndef KORVEL_DATASOURCES_ADO_CADOSEARCHRECSET_H
#define KORVEL_DATASOURCES_ADO_CADOSEARCHRECSET_H

#include <korvel/adodb.h>

#include "datasources/cursors/CBaseRecset.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <vector>

namespace korvel {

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

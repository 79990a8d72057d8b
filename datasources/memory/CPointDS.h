// The in-memory point source behind the DynamicPoints object: points with a
// label and a tag, served as one point record per point, as the line
// segments joining consecutive points, or as one polygon of all points.
//
// Records are made from the point array when they are read, so a set of
// any type costs one array. Rectangle searches are answered from an index
// of the records' bounds, kept up to date as points are added.
#ifndef KORVEL_DATASOURCES_MEMORY_CPOINTDS_H
#define KORVEL_DATASOURCES_MEMORY_CPOINTDS_H

#include "datasources/IRecset.h"
#include "datasources/memory/CLabelTagDS.h"
#include "datasources/memory/CRecordIndex.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

struct SPoint {
    double x = 0.0;
    double y = 0.0;
    std::u16string label;
    std::u16string tag;
};

// The types of eLayerType the source serves.
namespace PointLayerType {
inline constexpr int Points = 0;
inline constexpr int Lines = 1;
inline constexpr int Polygon = 2;
}  // namespace PointLayerType

class CPointDS final : public CLabelTagDS {
public:
    // Width of LABEL and TAG.
    static constexpr int kFieldWidth = 50;

    // Empty, type 0, no reference.
    CPointDS();
    ~CPointDS() override;

    // IGeoDS
    int GetSourceKind() override { return SourceKind::Points; }
    // The type (PointLayerType): point, line or polygon.
    int GetShapeKind() override { return type_; }
    // The box of every point.
    int GetExtent(DRect* extent) override;
    // All records when the query covers the extent, else those whose bounds
    // meet it.
    int SearchRect(const DRect& query, IRecset** result) override;
    // Removes every point.
    void Close() override { Clear(); }

    // IFieldDesc: LABEL and TAG have width 50.
    int GetFieldWidth(int index) override;

    // IDirectAccess. Records by type (n points): n points; n - 1 segments
    // of points i and i + 1 (none for n <= 1); one polygon of all points,
    // closed when the last differs from the first (also when n is 0).
    int GetRecordCount() override { return RecordCount(); }
    int GetShapeObject(int, IShape** shape) override {
        if (shape) *shape = nullptr;
        return 0;
    }
    int ReadShape(int record, IShapeEx* shape) override;
    // Record i carries point i's label and tag; 0 for the polygon of no
    // points.
    int GetAttributes(int record, IShapeAttr** attributes) override;
    int GetBounds(int record, DRect* bounds) override;

    [[nodiscard]] int GetType() const { return type_; }
    // 0, 1 and 2 are stored; anything else is ignored.
    void SetType(int type);
    [[nodiscard]] int GetCount() const { return static_cast<int>(points_.size()); }
    // Raises std::bad_alloc when memory runs out (nothing is added then).
    void AddPoint(SPoint point);
    void Clear();
    [[nodiscard]] const SPoint* PointAt(int index) const;

private:
    [[nodiscard]] int RecordCount() const;
    [[nodiscard]] bool IsRecord(int record) const { return record >= 0 && record < RecordCount(); }
    // Adds the records made since the last search to the index.
    void RefreshIndex();

    int type_ = PointLayerType::Points;
    std::vector<SPoint> points_;
    DRect extent_;
    bool extentValid_ = true;  // the empty box of no points
    CRecordIndex index_;
    // Records of the current type already in the index.
    uint32_t indexedRecords_ = 0;
};

// The attributes of one record: a copy of its point and the record number.
class CPointAttr final : public CInternalObject<IShapeAttr> {
public:
    CPointAttr(CPointDS* source, SPoint point, int record);

    int GetFieldCount() override { return source_->GetFieldCount(); }
    int GetFieldName(int index, IString* name) override { return source_->GetFieldName(index, name); }
    int GetFieldWidth(int index) override { return source_->GetFieldWidth(index); }
    int GetFieldDecimals(int index) override { return source_->GetFieldDecimals(index); }
    int GetFieldType(int index) override { return source_->GetFieldType(index); }

    // Field 0 the label, any other field the tag.
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;
    int GetFeatureID(VARIANT* featureId) override;

private:
    [[nodiscard]] const std::u16string& Text(int field) const { return field == 0 ? point_.label : point_.tag; }

    ComPtr<CPointDS> source_;
    SPoint point_;
    int record_;
};

}  // namespace korvel

#endif

/*
 * Serves one array of labelled points as point, segment or polygon records, building bounds, shape
 * bytes and attributes from the array on request. The current type decides what a record number
 * means, and the readers check the number against RecordCount before they index. AddPoint grows
 * the cached extent at once but leaves the index alone; SearchRect brings it up to date when it
 * needs it. Index keys are record numbers, so a change of type or a Clear resets the index and
 * indexedRecords_ together.
 */
#include "datasources/memory/CPointDS.h"

#include "datasources/IRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/memory/CRecordListRecset.h"
#include "datasources/memory/LeadingNumber.h"

#include <cstring>
#include <memory>

namespace korvel {

namespace {

DRect PointBox(const SPoint& p) { return DRect(p.x, p.y, p.x, p.y); }

// The ends may come in any order: from (5, 1) to (2, 4) the box runs from 2 to 5 in x and from 1
// to 4 in y.
DRect SegmentBox(const SPoint& a, const SPoint& b) {
    DRect box = PointBox(a);
    box.ExtendToPoint({b.x, b.y});
    return box;
}

// Copied bytewise because the target need not be aligned for a double: a line's coordinates start
// at offset 44, which is no multiple of 8.
void PutDouble(uint8_t* at, double value) { std::memcpy(at, &value, sizeof value); }
void PutInt(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

void PutBox(uint8_t* at, const DRect& box) {
    double values[4];
    RectToShpBox(box, values);
    std::memcpy(at, values, sizeof values);
}

}  // namespace

CPointDS::CPointDS() = default;

CPointDS::~CPointDS() = default;

void CPointDS::SetType(int type) {
    if (type < PointLayerType::Points || type > PointLayerType::Polygon || type == type_) return;
    type_ = type;
    // The records are different now.
    index_.Clear();
    // Makes RefreshIndex enter every record again. With 3 points, keys 0 to 2 stood for points,
    // but lines have only records 0 and 1, so a kept key 2 would name no record.
    indexedRecords_ = 0;
}

void CPointDS::AddPoint(SPoint point) {
    // Stored before the extent is touched, so a push_back that throws leaves both as they were.
    points_.push_back(std::move(point));
    // Growing the cached box by the new point gives the box of all points.
    if (extentValid_) extent_.ExtendToPoint({points_.back().x, points_.back().y});
}

void CPointDS::Clear() {
    points_.clear();
    points_.shrink_to_fit();
    extent_ = DRect();
    extentValid_ = true;
    index_.Clear();
    indexedRecords_ = 0;
}

const SPoint* CPointDS::PointAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= points_.size()) return nullptr;
    return &points_[index];
}

int CPointDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    if (!extentValid_) {
        DRect box;
        for (const SPoint& p : points_) box.ExtendToPoint({p.x, p.y});
        extent_ = box;
        extentValid_ = true;
    }
    *extent = extent_;
    return 1;
}

int CPointDS::RecordCount() const {
    const int n = static_cast<int>(points_.size());
    switch (type_) {
    case PointLayerType::Lines:
        // Without the test an empty set would count -1 records, which RefreshIndex would turn into
        // a huge unsigned number.
        return n > 1 ? n - 1 : 0;
    case PointLayerType::Polygon:
        return 1;
    default:
        return n;
    }
}

int CPointDS::GetBounds(int record, DRect* bounds) {
    if (!bounds || !IsRecord(record)) return 0;
    switch (type_) {
    case PointLayerType::Lines:
        *bounds = SegmentBox(points_[record], points_[record + 1]);
        return 1;
    case PointLayerType::Polygon:
        return GetExtent(bounds);
    default:
        *bounds = PointBox(points_[record]);
        return 1;
    }
}

int CPointDS::ReadShape(int record, IShapeEx* shape) {
    if (!shape || !IsRecord(record)) return 0;
    try {
        if (type_ == PointLayerType::Points) {
            uint8_t content[16];
            PutDouble(content, points_[record].x);
            PutDouble(content + 8, points_[record].y);
            return shape->SetData(ShapeKind::Point, record, content, sizeof content);
        }
        if (type_ == PointLayerType::Lines) {
            const SPoint& a = points_[record];
            const SPoint& b = points_[record + 1];
            // The box takes 32 bytes, the part count, point count and start of the one part 4
            // each, and the two points 16 each: 32 + 12 + 32 = 76.
            uint8_t content[76];
            PutBox(content, SegmentBox(a, b));
            PutInt(content + 32, 1);
            PutInt(content + 36, 2);
            PutInt(content + 40, 0);
            PutDouble(content + 44, a.x);
            PutDouble(content + 52, a.y);
            PutDouble(content + 60, b.x);
            PutDouble(content + 68, b.y);
            return shape->SetData(ShapeKind::Line, record, content, sizeof content);
        }
        // One ring of every point, with room for the closing point.
        const size_t n = points_.size();
        // 44 bytes come before the coordinates, then 16 for each of n + 1 points. Three points
        // allocate 108 bytes; if the last equals the first, no closing point is added and only 44
        // + 48 = 92 are passed on as the length.
        const size_t length = 60 + 16 * n;
        std::unique_ptr<uint8_t[]> content(new uint8_t[length]());
        DRect box;
        GetExtent(&box);
        PutBox(content.get(), box);
        size_t count = n;
        // front and back need a point; an empty set keeps count 0 and yields a polygon of 44 bytes
        // with no coordinates.
        if (n > 0) {
            const SPoint& first = points_.front();
            const SPoint& last = points_.back();
            // All sixteen bytes compared: -0.0 and 0.0 differ here.
            if (std::memcmp(&first.x, &last.x, 8) != 0 || std::memcmp(&first.y, &last.y, 8) != 0) ++count;
        }
        PutInt(content.get() + 32, 1);
        PutInt(content.get() + 36, static_cast<int32_t>(count));
        PutInt(content.get() + 40, 0);
        uint8_t* at = content.get() + 44;
        for (size_t i = 0; i < count; ++i, at += 16) {
            // i reaches n only when a closing point was counted, and then the first point is
            // written again.
            const SPoint& p = points_[i < n ? i : 0];
            PutDouble(at, p.x);
            PutDouble(at + 8, p.y);
        }
        return shape->AttachData(ShapeKind::Polygon, record, std::move(content), 44 + 16 * count);
    } catch (const std::exception&) {
        return 0;
    }
}

int CPointDS::GetAttributes(int record, IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    // The polygon's attributes are point 0's, which an empty set lacks.
    if (!IsRecord(record) || static_cast<size_t>(record) >= points_.size()) return 0;
    try {
        // For lines this is the segment's start point, so the last point's label and tag belong to
        // no record.
        ComPtr<IShapeAttr> made(new CPointAttr(this, points_[record], record));
        *attributes = made.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CPointDS::GetFieldWidth(int index) { return index == 0 || index == 1 ? kFieldWidth : 0; }

// Entering only the new records is enough because adding a point never alters an earlier point or
// segment: after 4 points and 3 indexed lines, a fifth point adds just record 3. This does not
// hold for the polygon, whose box grows, so SearchRect answers that type before it gets here.
void CPointDS::RefreshIndex() {
    const uint32_t records = static_cast<uint32_t>(GetRecordCount());
    for (uint32_t record = indexedRecords_; record < records; ++record) {
        DRect bounds;
        GetBounds(static_cast<int>(record), &bounds);
        index_.Set(record, bounds);
    }
    indexedRecords_ = records;
}

int CPointDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        IDirectAccess* self = static_cast<IDirectAccess*>(this);
        DRect extent;
        GetExtent(&extent);
        // Every record lies in the extent; the polygon is the one record.
        if (type_ == PointLayerType::Polygon || (query.ContainsRect(extent) && !extent.IsEmpty())) {
            ComPtr<IRecset> cursor(new CShapeRecset(type_ == PointLayerType::Polygon ? 1 : 0, query, self));
            *result = cursor.detach();
            return 1;
        }
        RefreshIndex();
        std::vector<uint32_t> records;
        // Only boxes are compared: a segment from (0, 0) to (10, 10) is found by a small query
        // around (9, 1) that it never crosses.
        index_.Search(query, &records);
        ComPtr<IRecset> found(
            new CRecordListRecset(self, query, std::vector<int32_t>(records.begin(), records.end())));
        *result = found.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

CPointAttr::CPointAttr(CPointDS* source, SPoint point, int record)
    : source_(source), point_(std::move(point)), record_(record) {}

int CPointAttr::GetString(int field, IString* text) {
    if (!text) return 0;
    return text->SetText(Text(field).c_str());
}

int CPointAttr::GetInteger(int field, int32_t* value) {
    if (!value) return 0;
    *value = LeadingInteger(Text(field));
    return 1;
}

int CPointAttr::GetDouble(int field, double* value) {
    if (!value) return 0;
    *value = LeadingDouble(Text(field));
    return 1;
}

int CPointAttr::GetValue(int field, VARIANT* value) {
    if (!value) return 0;
    VariantClear(value);
    const std::u16string& text = Text(field);
    value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // vt is set only after this test, so a failed allocation leaves the variant VT_EMPTY, as
    // VariantClear made it.
    if (!value->bstrVal) return 0;
    value->vt = VT_BSTR;
    return 1;
}

int CPointAttr::GetFeatureID(VARIANT* featureId) {
    if (!featureId) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = record_;
    return 1;
}

}  // namespace korvel

/*
 * Implements a Shape automation object whose geometry lives in one of two places: an attached
 * IShape, or a list of its own parts that an inner view presents as an IShape. Reading methods ask
 * GetInternalShape for whichever applies and hand it to the measuring, encoding and GEOS helpers.
 * Adding, replacing or removing a part first calls DetachIntoParts, which copies an attached shape
 * into parts, and then PartsChanged, which drops the set bounds and the cached region. Whole
 * geometries are swapped in through SetInternalShape, which shares the given shape, or
 * ReplaceWith, which takes finished parts.
 */
#include "geometry/objects/CCShape.h"

#include "geometry/encoding/ShapeBlobs.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/CPointsObj.h"
#include "geometry/objects/ShapeObjectServices.h"
#include "geometry/planar/Centroids.h"
#include "geometry/planar/Measures.h"
#include "geometry/shape/CShapeImpl.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace korvel {

namespace {

// Three quarters of a full turn, so a circle starts at its lowest y: the cosine is about 0 and the
// sine is -1.
constexpr double kCircleStart = 4.71238898038469;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
// An ellipse gets at most as many points as a circle: the step the radius
// asks for (1/32 of a pixel-sized angle) would give millions of points for
// radii in metres.
constexpr int kMaxEllipsePoints = 360;

// put_ShapeType ignores a kind refused here without reporting an error.
bool IsSettableType(int kind) {
    return (kind >= ShapeKind::Point && kind <= ShapeKind::MultiPoint) || kind == ShapeKind::Unmeasured;
}

// The IShape behind an automation object, counted; null when it has none.
ComPtr<IShape> ShapeOf(IUnknown* object) {
    // When the object is a CCShape, the query ends in QueryPrivateInterface and yields its current
    // geometry, not the Shape object itself.
    ComPtr<IShape> shape;
    if (!object || FAILED(object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put())))) return {};
    return shape;
}

// A failed GEOS operation: E_OUTOFMEMORY, with the reason as the error's
// description.
HRESULT GeosFailed(const std::string& reason) {
    const std::u16string text(reason.begin(), reason.end());
    ReportError(CCShape::kClassId, text.empty() ? u"The geometry operation failed." : text.c_str());
    return E_OUTOFMEMORY;
}

// A new Shape with `shape` attached, handed to `result`; E_OUTOFMEMORY
// when there is no shape or no object.

HRESULT HandOut(IShape* shape, ICShape** result) {
    // The new object takes its own reference to the shape, so callers still release theirs. On
    // failure the out-parameter is left as the caller set it.
    if (!shape) return E_OUTOFMEMORY;
    ICShape* object = WrapShapeObject(shape);
    if (!object) return E_OUTOFMEMORY;
    *result = object;
    return S_OK;
}

}  // namespace

// The view over the parts.

HRESULT CCShape::PartsView::QueryInterface(REFIID, void** object) {
    // The view hands out no interface at all, not even itself; code that needs the Shape's other
    // interfaces must go through the owner.
    if (object) *object = nullptr;
    return E_ABORT;
}

// The view is a member of the Shape, not an object with its own lifetime. Counting on the owner
// means that whoever holds the view keeps the whole Shape alive.
ULONG CCShape::PartsView::AddRef() { return owner_->AddRef(); }

ULONG CCShape::PartsView::Release() { return owner_->Release(); }

int CCShape::PartsView::GetShapeType() { return owner_->type_; }

// Gives a borrowed pointer that stays good while the part is in the list; callers here do not
// release it. An index out of range gives null, which the part readers below turn into their own
// empty answers.
IShape* CCShape::PartsView::PartShape(int part) {
    if (part < 0 || part >= static_cast<int>(owner_->parts_.size())) return nullptr;
    return owner_->parts_[part].shape.get();
}

int CCShape::PartsView::GetExtent(DRect* extent) {
    // Bounds given through SetExtent win over computed ones until PartsChanged clears them.
    if (!owner_->setExtent_.IsEmpty()) {
        *extent = owner_->setExtent_;
        return 1;
    }
    // Worked out afresh each time: the parts are shared, and a host that
    // edits one it was handed must not leave the Shape with stale bounds.
    DRect bounds;
    for (const Part& part : owner_->parts_) {
        DRect partBounds;
        // A part that reports no bounds is left out of the union. Without any usable part the
        // answer is an empty rectangle, still with 1, so callers such as GetCenter test for
        // emptiness.
        if (part.shape->GetExtent(&partBounds)) bounds.Union(partBounds);
    }
    *extent = bounds;
    return 1;
}

// This is the middle of the bounds, not a centroid: x from 0 to 10 and y from 0 to 4 give (5, 2).
int CCShape::PartsView::GetCenter(CPointFloat64* center) {
    DRect extent;
    GetExtent(&extent);
    if (extent.IsEmpty()) return 0;
    *center = {(extent.xmin + extent.xmax) / 2, (extent.ymax + extent.ymin) / 2};
    return 1;
}

int CCShape::PartsView::GetPartCount() { return static_cast<int>(owner_->parts_.size()); }

int CCShape::PartsView::GetPartPointCount(int part, int* count) {
    IShape* shape = PartShape(part);
    if (!shape) {
        *count = 0;
        return 0;
    }
    // Each entry is a shape in its own right, and its part 0 stands for part number `part` of the
    // whole.
    return shape->GetPartPointCount(0, count);
}

int CCShape::PartsView::GetPointCount(int* count) {
    int total = 0;
    for (const Part& part : owner_->parts_) {
        int n = 0;
        part.shape->GetPartPointCount(0, &n);
        total += n;
    }
    *count = total;
    return 1;
}

const CPointFloat64* CCShape::PartsView::GetPartPoints(int part) {
    IShape* shape = PartShape(part);
    return shape ? shape->GetPartPoints(0) : nullptr;
}

// `first` counts points across all parts. With parts of 3 and 4 points, first 2 and maximum 3 copy
// the last point of the first part and two points of the second.
int CCShape::PartsView::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    int total = 0;
    GetPointCount(&total);
    // A request running past the end is refused whole rather than shortened, and `copied` is then
    // left untouched. Comparing with total - first avoids the overflow that first + maximum could
    // cause.
    if (first < 0 || maximum < 0 || first >= total || maximum > total - first) return 0;
    int index = 0;
    int written = 0;
    for (const Part& part : owner_->parts_) {
        int n = 0;
        part.shape->GetPartPointCount(0, &n);
        const CPointFloat64* points = part.shape->GetPartPoints(0);
        for (int i = 0; i < n && written < maximum; ++i, ++index) {
            if (index >= first) buffer[written++] = points[i];
        }
    }
    *copied = written;
    return 1;
}

int CCShape::PartsView::SetExtent(const DRect& extent) {
    // The cached region was built under the old bounds, so it goes before they change. An empty
    // extent brings back the computed bounds.
    owner_->regionCache_.Reset();
    owner_->setExtent_ = extent;
    return 1;
}

int CCShape::PartsView::GetPartRingType(int part) {
    IShape* shape = PartShape(part);
    return shape ? shape->GetPartRingType(0) : RingType::Unknown;
}

// The object.

IShape* CCShape::GetInternalShape() { return attached_ ? attached_.get() : static_cast<IShape*>(&view_); }

// Attaches a shape without copying it and drops the Shape's own parts. Null is allowed and leaves
// a Shape without parts that keeps its kind.
void CCShape::SetInternalShape(IShape* shape) {
    // A Shape handed its own parts view already is that geometry; attaching
    // it to itself would keep the object alive forever.
    if (shape == &view_) return;
    // The reference is taken before the parts are cleared, because the new shape may be one of
    // those parts and would otherwise be destroyed with them.
    ComPtr<IShape> keep(shape);
    parts_.clear();
    PartsChanged();
    attached_ = std::move(keep);
    if (attached_) type_ = attached_->GetShapeType();
}

// Has to run after the part list has changed, so that it sees the new parts. `firstNew` is the
// index from which parts still need watching; AppendPart passes the last index to skip those
// already marked.
void CCShape::PartsChanged(size_t firstNew) {
    setExtent_ = DRect();
    regionCache_.Reset();
    // Until the Shape is watched its edits need not be counted, and the parts are marked later,
    // when WatchEdits runs.
    if (!editWatch_.IsWatched()) return;
    // New parts are handed out like the old ones: their edits count too.
    WatchParts(firstNew);
    editWatch_.NoteEdit();
}

void CCShape::WatchParts(size_t first) {
    for (size_t i = first; i < parts_.size(); ++i) {
        // A part that is some other implementation of IPoints cannot be marked this way and is
        // passed over.
        if (auto* points = dynamic_cast<CPointsObj*>(parts_[i].object.get())) points->WatchEdits();
    }
}

// Starts edit counting for the Shape and the parts it has now; parts that arrive later are picked
// up by PartsChanged.
void CCShape::WatchEdits() {
    // Marking is no edit: the store reads the bounds as they are now.
    editWatch_.Watch();
    WatchParts(0);
}

// Makes the geometry editable: copies each part of the attached shape into a points object and
// lets go of the attachment. With nothing attached it succeeds at once and changes nothing, so
// editing methods can call it freely.
bool CCShape::DetachIntoParts() {
    if (!attached_) return true;
    try {
        std::vector<Part> parts;
        const int count = attached_->GetPartCount();
        parts.reserve(count > 0 ? count : 0);
        for (int i = 0; i < count; ++i) {
            int n = 0;
            attached_->GetPartPointCount(i, &n);
            ComPtr<CPointsObj> part = ComPtr<CPointsObj>::Adopt(
                NewPointsObject(type_, attached_->GetPartPoints(i), n, attached_->GetPartRingType(i)));
            if (!part) return false;
            // Both members refer to the same points object: one is the face handed to hosts, the
            // other the face the geometry code reads.
            parts.push_back({ComPtr<IPoints>(part.get()), ShapeOf(part.get())});
        }
        // The list was built aside and is moved in just when complete, so running out of memory
        // halfway leaves the attached shape in place and the Shape unchanged.
        parts_ = std::move(parts);
    } catch (const std::bad_alloc&) {
        return false;
    }
    attached_ = nullptr;
    PartsChanged();
    return true;
}

// Takes over finished parts and their kind together. The attachment is released first, so the
// parts must not rest on memory that belongs to it.
void CCShape::ReplaceWith(std::vector<Part> parts, int type) {
    attached_ = nullptr;
    parts_ = std::move(parts);
    type_ = type;
    PartsChanged();
}

// The points object is shared, not copied: later edits by the host change this Shape. An object
// without an IShape face is refused before the list is touched.
HRESULT CCShape::AppendPart(IPoints* points) {
    ComPtr<IShape> shape = ShapeOf(points);
    if (!shape) return E_INVALIDARG;
    parts_.push_back({ComPtr<IPoints>(points), std::move(shape)});
    PartsChanged(parts_.size() - 1);
    return S_OK;
}

HRESULT CCShape::get_ShapeType(eShapeType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eShapeType>(type_);
    return S_OK;
}

HRESULT CCShape::put_ShapeType(eShapeType newVal) {
    // The edit is noted and the region dropped before the kind is checked, so even an ignored kind
    // counts as an edit.
    editWatch_.NoteEdit();
    regionCache_.Reset();
    if (!IsSettableType(newVal)) return S_OK;
    // Detaching comes before the new kind is stored, so the copied parts are created with the kind
    // the Shape had until now.
    if (!DetachIntoParts()) return E_OUTOFMEMORY;
    type_ = newVal;
    return S_OK;
}

HRESULT CCShape::get_PointCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    int count = 0;
    GetInternalShape()->GetPointCount(&count);
    *pVal = count;
    return S_OK;
}

HRESULT CCShape::get_PartCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = GetInternalShape()->GetPartCount();
    return S_OK;
}

HRESULT CCShape::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        DRect extent;
        GetInternalShape()->GetExtent(&extent);
        IRectangle* object = NewRectangleObject(extent);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCShape::get_Part(int32_t Part, IPoints** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // An attached shape has no points objects to hand out, so even this read turns it into parts.
    // The index can be checked only afterwards, once the list is filled.
    if (!DetachIntoParts()) return E_OUTOFMEMORY;
    if (Part < 0 || Part >= static_cast<int32_t>(parts_.size())) return E_INVALIDARG;
    IPoints* part = parts_[Part].object.get();
    // The caller gets its own reference to the live part, and edits made through it change this
    // Shape.
    part->AddRef();
    *pVal = part;
    return S_OK;
}

// Swaps in the caller's object itself, not a copy. The old part is released by the Shape but lives
// on for a host that still holds it.
HRESULT CCShape::putref_Part(int32_t Part, IPoints* points) {
    if (!DetachIntoParts()) return E_OUTOFMEMORY;
    if (!points || Part < 0 || Part >= static_cast<int32_t>(parts_.size())) return E_INVALIDARG;
    ComPtr<IShape> shape = ShapeOf(points);
    if (!shape) return E_INVALIDARG;
    parts_[Part] = {ComPtr<IPoints>(points), std::move(shape)};
    PartsChanged();
    return S_OK;
}

HRESULT CCShape::AddPart(IPoints* points, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = VARIANT_FALSE;
    // Detaching precedes the check of `points`, so a call with null has already turned an attached
    // shape into parts when it fails.
    if (!DetachIntoParts()) return E_OUTOFMEMORY;
    if (!points) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        if (HRESULT hr = AppendPart(points); FAILED(hr)) return hr;
        *pVal = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CCShape::RemovePart(int32_t Part) {
    if (!DetachIntoParts()) return E_OUTOFMEMORY;
    // An index out of range is no error and removes nothing. After a removal the later parts move
    // down by one, so a host removing several should go from the highest index.
    if (Part >= 0 && Part < static_cast<int32_t>(parts_.size())) {
        parts_.erase(parts_.begin() + Part);
        PartsChanged();
    }
    return S_OK;
}

// Empties the geometry but leaves the kind as it was, so parts added next belong to the same kind.
HRESULT CCShape::Clear() {
    attached_ = nullptr;
    parts_.clear();
    PartsChanged();
    return S_OK;
}

HRESULT CCShape::Contains(IDispatch* Shape, VARIANT_BOOL* pVal) { return Relate(Shape, ShapeRelation::Contains, pVal); }

HRESULT CCShape::Intersects(IDispatch* Shape, VARIANT_BOOL* pVal) {
    return Relate(Shape, ShapeRelation::Intersects, pVal);
}

HRESULT CCShape::Relate(IDispatch* argument, ShapeRelation relation, VARIANT_BOOL* result) {
    // The region is kept only for geometry that cannot change unseen: the
    // Shape's own parts, whose edits count in the shape edit epoch once
    // watched, or an attached shape read from data (a blob, WKB, WKT, a
    // record, a GEOS result), which nothing edits. A live view of another
    // object (an imported Shape's parts) is read afresh every time.
    if (attached_ && !dynamic_cast<CShapeImpl*>(attached_.get()))
        return RelateShapeObject(kClassId, GetInternalShape(), argument, relation, result);
    // Watching has to start before the cache is first filled; an edit made in between would
    // otherwise go uncounted and leave a stale region in use.
    if (!editWatch_.IsWatched()) WatchEdits();
    return RelateShapeObject(kClassId, GetInternalShape(), argument, relation, result, &regionCache_);
}

// Makes a deep copy from whichever geometry is current, without detaching the source. Bounds given
// through SetExtent are not carried over; the copy computes its own.
HRESULT CCShape::Clone(ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        ComPtr<CCShape> copy = ComPtr<CCShape>::Adopt(NewObject<CCShape>());
        if (!copy) return E_OUTOFMEMORY;
        IShape* source = GetInternalShape();
        std::vector<Part> parts;
        for (int i = 0, count = source->GetPartCount(); i < count; ++i) {
            int n = 0;
            source->GetPartPointCount(i, &n);
            ComPtr<CPointsObj> part = ComPtr<CPointsObj>::Adopt(
                NewPointsObject(type_, source->GetPartPoints(i), n, source->GetPartRingType(i)));
            if (!part) return E_OUTOFMEMORY;
            parts.push_back({ComPtr<IPoints>(part.get()), ShapeOf(part.get())});
        }
        // The copy gets its geometry just when all parts exist, so a failure above releases a
        // half-made object that no caller has seen.
        copy->ReplaceWith(std::move(parts), type_);
        *pVal = copy.detach();
        return S_OK;
    });
}

HRESULT CCShape::get_ShapeData(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    // The variant is taken as uninitialised: what it held before is overwritten, not freed.
    VariantInit(pVal);
    return Guarded([&] {
        ShapeToShapeData(GetInternalShape(), pVal);
        return S_OK;
    });
}

HRESULT CCShape::put_ShapeData(VARIANT newVal) {
    return Guarded([&] {
        ComPtr<CShapeImpl> shape;
        // Data that cannot be read leaves the present geometry alone and still answers S_OK, so a
        // caller learns of success only by looking at the Shape.
        if (ShapeFromShapeData(&newVal, shape.put()) && shape) SetInternalShape(shape.get());
        return S_OK;
    });
}

HRESULT CCShape::MakeCircle(double X, double Y, double radius) {
    return Guarded([&]() -> HRESULT {
        // The old geometry is gone from here on: if creating the ring fails, the Shape stays
        // empty.
        Clear();
        std::vector<CPointFloat64> points;
        points.reserve(361);
        // The angle advances by repeated addition, one degree at a time.
        double angle = kCircleStart;
        // Angles grow from the lowest point, which runs counterclockwise where y points up: i = 90
        // lies at about (X + radius, Y).
        for (int i = 0; i < 360; ++i, angle += kOneDegree)
            points.push_back({X + radius * std::cos(angle), Y + radius * std::sin(angle)});
        // The ring is closed with a copy of the first point, since a computed one would differ by
        // rounding. That makes 361 points.
        points.push_back(points.front());
        ComPtr<CPointsObj> part = ComPtr<CPointsObj>::Adopt(
            NewPointsObject(ShapeKind::Polygon, points.data(), static_cast<int>(points.size()), RingType::Unknown));
        if (!part) return E_OUTOFMEMORY;
        std::vector<Part> parts;
        parts.push_back({ComPtr<IPoints>(part.get()), ShapeOf(part.get())});
        ReplaceWith(std::move(parts), ShapeKind::Polygon);
        return S_OK;
    });
}

HRESULT CCShape::MakeRectangle(double Left, double Top, double Right, double Bottom) {
    return Guarded([&]() -> HRESULT {
        Clear();
        // The corners run clockwise where Top is the larger y. Values are used as given, without
        // sorting or checking.
        const CPointFloat64 ring[] = {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}, {Left, Top}};
        ComPtr<CPointsObj> part =
            ComPtr<CPointsObj>::Adopt(NewPointsObject(ShapeKind::Polygon, ring, 5, RingType::Unknown));
        if (!part) return E_OUTOFMEMORY;
        std::vector<Part> parts;
        parts.push_back({ComPtr<IPoints>(part.get()), ShapeOf(part.get())});
        ReplaceWith(std::move(parts), ShapeKind::Polygon);
        return S_OK;
    });
}

// Left and Top serve as the centre and Width and Height as the half-axes: Left 10 with Width 5
// spans x from 5 to 15.
HRESULT CCShape::MakeEllipse(double Left, double Top, double Width, double Height) {
    return Guarded([&]() -> HRESULT {
        Clear();
        const double radius = std::max(Width, Height);
        // The negated comparison also catches NaN, and both sizes are tested again because
        // std::max can drop a NaN in Height. The geometry has already been cleared when this
        // refuses.
        if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(Width) || !std::isfinite(Height))
            return E_INVALIDARG;
        // Radius 1 asks for a step of pi/32, giving 64 points and the closing one. Above a radius
        // of 5.625 the lower bound of one degree takes over, giving 360 points and the closing
        // one.
        const double step = std::max(M_PI / radius * 0.03125, kTwoPi / kMaxEllipsePoints);
        std::vector<CPointFloat64> points;
        // Angles as multiples of the step, so rounding cannot add a point
        // just short of the full turn.
        for (int i = 0; i < kMaxEllipsePoints; ++i) {
            const double angle = i * step;
            if (angle >= kTwoPi) break;
            points.push_back({Left + Width * std::cos(angle), Top + Height * std::sin(angle)});
        }
        points.push_back(points.front());
        ComPtr<CPointsObj> part = ComPtr<CPointsObj>::Adopt(
            NewPointsObject(ShapeKind::Polygon, points.data(), static_cast<int>(points.size()), RingType::Unknown));
        if (!part) return E_OUTOFMEMORY;
        std::vector<Part> parts;
        parts.push_back({ComPtr<IPoints>(part.get()), ShapeOf(part.get())});
        ReplaceWith(std::move(parts), ShapeKind::Polygon);
        return S_OK;
    });
}

HRESULT CCShape::get_Area(double* pVal) {
    if (!pVal) return E_POINTER;
    // Zero is what the caller receives when ShapeArea writes no value; the answer is S_OK either
    // way.
    double area = 0.0;
    ShapeArea(GetInternalShape(), &area);
    *pVal = area;
    return S_OK;
}

HRESULT CCShape::get_Length(double* pVal) {
    if (!pVal) return E_POINTER;
    double length = 0.0;
    ShapeLength(GetInternalShape(), &length);
    *pVal = length;
    return S_OK;
}

HRESULT CCShape::get_Centroid(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    CPointFloat64 centroid;
    // A shape without a centroid answers the same code as a failed allocation, so the two cannot
    // be told apart by the result.
    if (!ShapeCentroid(GetInternalShape(), &centroid)) return E_OUTOFMEMORY;
    IPoint* object = NewPointObject(centroid);
    if (!object) return E_OUTOFMEMORY;
    *pVal = object;
    return S_OK;
}

HRESULT CCShape::GetCrossings(IDispatch* Shape, IPoints** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
        *pVal = CrossingsObject(GetInternalShape(), Shape);
        return S_OK;
    });
}

// The index counts through all parts: with parts of 5 and 4 points, index 6 is the second point of
// the second part. A null `pVal` is accepted and turns the call into a mere check of the index.
HRESULT CCShape::GetPoint(int32_t nIndex, IPoint** pVal) {
    if (pVal) *pVal = nullptr;
    IShape* shape = GetInternalShape();
    int total = 0;
    shape->GetPointCount(&total);
    CPointFloat64 point;
    int copied = 0;
    if (nIndex < 0 || nIndex >= total || !shape->GetPoints(nIndex, &point, 1, &copied) || copied != 1)
        return E_INVALIDARG;
    if (!pVal) return S_OK;
    IPoint* object = NewPointObject(point);
    if (!object) return E_OUTOFMEMORY;
    *pVal = object;
    return S_OK;
}

HRESULT CCShape::FindNearestPoint(IPoint* Point, IPoint** pVal) {
    return NearestPointObject(GetInternalShape(), Point, pVal);
}

HRESULT CCShape::get_WkbData(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    return Guarded([&] {
        ShapeToWkb(GetInternalShape(), pVal);
        return S_OK;
    });
}

HRESULT CCShape::put_WkbData(VARIANT newVal) {
    return Guarded([&] {
        ComPtr<CShapeImpl> shape;
        if (ShapeFromWkb(&newVal, shape.put()) && shape) SetInternalShape(shape.get());
        return S_OK;
    });
}

HRESULT CCShape::get_LabelPoint(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    const ShapeObjectServices& services = GetShapeObjectServices();
    // The label algorithm is plugged in through a service table, and without an entry there the
    // property fails.
    if (!services.labelPoint) return E_FAIL;
    return Guarded([&]() -> HRESULT {
        CPointFloat64 point;
        // A shape for which no label point is found answers S_OK with a null object, which callers
        // must expect.
        if (!services.labelPoint(GetInternalShape(), &point)) return S_OK;
        IPoint* object = NewPointObject(point);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCShape::Buffer(double distance, ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Checking the distance here gives a bad argument its own code; left to ShapeBuffer, it would
    // come back as E_OUTOFMEMORY through GeosFailed. Negative distances pass as long as they are
    // within the limit.
    if (!GeosAcceptsDistance(distance)) {
        ReportError(kClassId, kTextInvalidDistance);
        return E_INVALIDARG;
    }
    return Guarded([&] {
        ComPtr<IShape> result;
        std::string reason;
        if (!ShapeBuffer(GetInternalShape(), distance, result.put(), &reason)) return GeosFailed(reason);
        return HandOut(result.get(), pVal);
    });
}

// Shared body of Intersect, Union and Difference, which differ just in the bridge function passed
// as `operation`. This Shape is the first operand, which matters for Difference: it is this Shape
// minus the argument.
template <class Operation>
HRESULT CCShape::Overlay(IDispatch* argument, ICShape** result, Operation operation) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (!argument) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        ComPtr<IShape> other = ShapeOf(argument);
        if (!other) {
            ReportError(kClassId, kMsgShapeRequired);
            return E_INVALIDARG;
        }
        // The argument alone is checked up front, so its bad coordinates answer E_INVALIDARG. Bad
        // coordinates in this Shape surface through the operation itself and answer E_OUTOFMEMORY
        // with a reason.
        if (!GeosAcceptsShape(other.get())) {
            ReportError(kClassId, kTextInvalidCoordinates);
            return E_INVALIDARG;
        }
        // Holds the one reference the operation hands over and releases it on leaving; the Shape
        // made by HandOut keeps a reference of its own.
        ComPtr<IShape> shape;
        std::string reason;
        if (!operation(GetInternalShape(), other.get(), shape.put(), &reason)) return GeosFailed(reason);
        return HandOut(shape.get(), result);
    });
}

HRESULT CCShape::Intersect(IDispatch* Shape, ICShape** pVal) { return Overlay(Shape, pVal, ShapeIntersection); }

HRESULT CCShape::Union(IDispatch* Shape, ICShape** pVal) { return Overlay(Shape, pVal, ShapeUnion); }

HRESULT CCShape::Difference(IDispatch* Shape, ICShape** pVal) { return Overlay(Shape, pVal, ShapeDifference); }

HRESULT CCShape::ConvexHull(ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
        ComPtr<IShape> result;
        std::string reason;
        // An empty Shape is no failure: the bridge answers an empty hull, and the caller receives
        // a Shape without parts.
        if (!ShapeConvexHull(GetInternalShape(), result.put(), &reason)) return GeosFailed(reason);
        return HandOut(result.get(), pVal);
    });
}

HRESULT CCShape::Import(IDispatch* Shape) {
    if (!Shape) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        ComPtr<IShape> shape = ShapeOf(Shape);
        if (!shape) {
            ReportError(kClassId, kMsgShapeRequired);
            return E_INVALIDARG;
        }
        // Nothing is copied: this Shape shares the other's geometry until an edit here detaches
        // it. If the other Shape holds its own parts, its view is attached, which keeps that Shape
        // alive and shows its later edits.
        SetInternalShape(shape.get());
        return S_OK;
    });
}

HRESULT CCShape::get_WktData(BSTR* pVal) {
    if (!pVal) return E_INVALIDARG;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        std::string text;
        if (!ShapeToWktText(GetInternalShape(), &text)) return E_OUTOFMEMORY;
        // WKT is plain ASCII, so widening each byte to one UTF-16 unit gives the right text.
        std::u16string wide(text.begin(), text.end());
        BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (!result) return E_OUTOFMEMORY;
        *pVal = result;
        return S_OK;
    });
}

HRESULT CCShape::put_WktData(BSTR newVal) {
    if (!newVal) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        // WKT is ASCII: each character keeps its low byte.
        std::string text;
        // Reading stops at the first null character, even if the string's stored length goes
        // further.
        for (const OLECHAR* c = newVal; *c; ++c) text.push_back(static_cast<char>(*c & 0xFF));
        ComPtr<IShape> shape;
        // Text that does not parse reports an error and leaves the geometry as it was, unlike
        // put_WkbData, which answers S_OK for data it cannot read.
        if (!ShapeFromWkt(text.c_str(), shape.put()) || !shape) return E_OUTOFMEMORY;
        SetInternalShape(shape.get());
        return S_OK;
    });
}

// Answers with the geometry current at the time of the call. A caller that keeps an attached shape
// from here goes on seeing that shape after this Shape detaches, while one that holds the view
// follows the parts.
bool CCShape::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IShape) return false;
    IShape* shape = GetInternalShape();
    shape->AddRef();
    *object = shape;
    return true;
}

IDispatch* CreateShapeObject() { return NewObject<CCShape>(); }

// Gives a Shape independent of the source, so later edits on either side do not show on the other.
// Use WrapShapeObject where sharing is enough.
ICShape* MakeShapeObject(IShape* shape) {
    if (!shape) return nullptr;
    try {
        ComPtr<CCShape> object = ComPtr<CCShape>::Adopt(NewObject<CCShape>());
        if (!object) return nullptr;
        // A copy through a Shape of its own: attaching, then turning into
        // parts, copies every part with its ring type.
        object->SetInternalShape(shape);
        if (!object->DetachIntoParts()) return nullptr;
        return object.detach();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Attaches the shape instead of copying it, which is cheap for fresh results; the copy into parts
// is put off until the new Shape is first edited or asked for a part.
ICShape* WrapShapeObject(IShape* shape) {
    if (!shape) return nullptr;
    CCShape* object = NewObject<CCShape>();
    if (object) object->SetInternalShape(shape);
    return object;
}

}  // namespace korvel

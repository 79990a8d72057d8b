/*
 * Turns a line layer into a saved road graph, reading the layer twice through one cursor.
 * BuildNetwork resolves the field names, registers the end points of open roads as nodes and sorts
 * them, then revisits the records by number, longest first, to add links. Both passes take the
 * ends from GetChainEnds, so a link's ends are among the points registered before. Settings and
 * road classes are read during the build and must be set beforehand. Failures leave by exception,
 * before anything is saved unless saving itself failed.
 */
#include "routing/builder/CRouteNetBuilder.h"

#include "datasources/IRecset.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/IniFile.h"
#include "geometry/planar/Measures.h"
#include "geometry/units/UnitsOfMeasure.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"
#include "routing/RoadFields.h"
#include "routing/net/CRouteNetImpl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace korvel {

namespace {

constexpr int32_t kUnitMetre = 9001;
constexpr int32_t kUnitDegree = 9102;
constexpr int kMetreDistanceIndex = 3;

struct SEdgeInfo {
    int32_t record = 0;
    int32_t length = 0;
};

// Counts handled records and steps the sink every `every` of them.
class CProgressCounter {
public:
    // The interval is rounded up so that the steps never exceed the ticks: 100 records over 30
    // ticks give (100 + 29) / 30 = 4, hence 25 steps. With fewer records than ticks each record is
    // a step.
    CProgressCounter(IRouteProgress* sink, int64_t records, int64_t ticks)
        : sink_(sink), every_(std::max<int64_t>(1, (records + ticks - 1) / std::max<int64_t>(ticks, 1))) {}
    // Cancellation is looked at for each counted record, not just on a tick. The exception unwinds
    // BuildNetwork before the network is saved.
    void Advance() {
        if (!sink_) return;
        if (sink_->IsCancelled()) throw CUserException();
        if (++count_ >= every_) {
            count_ = 0;
            sink_->Step();
        }
    }
    void Steps(int n) {
        for (int i = 0; sink_ && i < n; ++i) sink_->Step();
    }

private:
    IRouteProgress* sink_;
    int64_t every_;
    int64_t count_ = 0;
};

// The leading number of a text as the C library's wide conversion reads it:
// blanks skipped, reading stops at the first character that does not fit,
// no number gives 0.
double LeadingNumber(std::u16string_view text) {
    std::string ascii;
    // Every character outside ASCII becomes one DEL byte, which fits no number, so parsing stops
    // there.
    for (char16_t c : text) ascii.push_back(c < 0x80 ? char(c) : '\x7f');
    size_t i = 0;
    while (i < ascii.size() && (ascii[i] == ' ' || (ascii[i] >= '\t' && ascii[i] <= '\r'))) ++i;
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first. "+12.5
    // mph" gives 12.5; "fast" and a value out of range give 0.
    if (i < ascii.size() && ascii[i] == '+') ++i;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data() + i, ascii.data() + ascii.size(), value);
    return error == std::errc() ? value : 0.0;
}

// Insists on a non-negative 32-bit number, because the link id is this number plus 1 and its sign
// is needed for the direction.
int32_t RecordNumber(IRecset* cursor) {
    VARIANT id;
    VariantInit(&id);
    if (!cursor->GetFeatureID(&id)) throw CMemoryException();
    int32_t record = -1;
    if (id.vt == VT_I4) record = id.lVal;
    VariantClear(&id);
    if (record < 0) throw CMemoryException();
    return record;
}

}  // namespace

bool GetChainEnds(IShape* shape, CPointFloat64* first, CPointFloat64* last) {
    if (!shape || shape->GetShapeType() != 1) return false;
    const int parts = shape->GetPartCount();
    if (parts < 1) return false;
    const CPointFloat64* previous = nullptr;
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        const CPointFloat64* points = shape->GetPartPoints(part);
        if (!shape->GetPartPointCount(part, &count) || count < 2 || !points) return false;
        // The joint is compared exactly, without tolerance. Parts (0,0)-(5,0) and (5,0)-(9,3)
        // yield the ends (0,0) and (9,3), while the smallest gap rejects the line. `first` may
        // already be written by then, so the outputs count only when the answer is true.
        if (previous && !(points[0].x == previous->x && points[0].y == previous->y)) return false;
        if (part == 0) *first = points[0];
        previous = &points[count - 1];
    }
    *last = *previous;
    // Node points are sorted; a NaN has no place in that order.
    return std::isfinite(first->x) && std::isfinite(first->y) && std::isfinite(last->x) && std::isfinite(last->y);
}

void CRouteNetBuilder::SetDefaultSpeed(double speed) {
    if (speed > 0) defaultSpeed_ = speed;
}

void CRouteNetBuilder::SetSpeedUnit(int unit) {
    if (unit == kSpeedMilesPerHour || unit == kSpeedKilometresPerHour) speedUnit_ = unit;
}

void CRouteNetBuilder::SetFromToValue(std::u16string_view value) { fromTo_ = Trim(value); }
void CRouteNetBuilder::SetToFromValue(std::u16string_view value) { toFrom_ = Trim(value); }
void CRouteNetBuilder::SetClosedRoadValue(std::u16string_view value) { closed_ = Trim(value); }

void CRouteNetBuilder::AddRoadClass(std::u16string_view roadClass, double speed) {
    const double truncated = std::trunc(speed);
    // Converting a double outside the int32_t range is undefined, so the range is tested first.
    // NaN fails both comparisons and becomes INT32_MIN too, which GetLinkSpeed passes over because
    // it is not positive.
    const int32_t value =
        (truncated >= double(INT32_MIN) && truncated <= double(INT32_MAX)) ? int32_t(truncated) : INT32_MIN;
    roadClasses_[ToUpper(roadClass)] = value;
}

int CRouteNetBuilder::LoadRoadClasses(std::u16string_view iniFile) {
    // Cleared before the file is opened, so a missing file or section leaves an empty table rather
    // than the previous classes.
    roadClasses_.clear();
    try {
        CIniFile ini(iniFile, CIniFile::modeRead);
        std::vector<std::u16string> keys, values;
        if (!ini.ReadSection(u"RoadClasses", keys, values)) return 0;
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
            if (!keys[i].empty() && !values[i].empty()) AddRoadClass(keys[i], LeadingNumber(values[i]));
        return 1;
    } catch (...) {
        return 0;
    }
}

uint16_t CRouteNetBuilder::ToMetresPerSecond(double speed) const {
    const double factor = speedUnit_ == kSpeedKilometresPerHour ? 1000.0 : 1609.344;
    const double metresPerSecond = speed * factor / 3600.0;
    // Written as a negation so that NaN gives 0 along with zero and negative speeds. Otherwise the
    // value is rounded to nearest: 25 mph is 11.176 and gives 11, 50 km/h is 13.89 and gives 14,
    // and 1 mph is 0.447 and gives 0. The cap precedes the cast to keep it in range.
    if (!(metresPerSecond > 0)) return 0;
    return uint16_t(std::min(std::floor(metresPerSecond + 0.5), 65535.0));
}

int32_t CRouteNetBuilder::LinkLength(IShape* shape) const {
    const double metres = ShapeLengthMetres(shape, mapUnit_);
    // Costs are 32-bit decimetres: a road longer than about 214.7 km is
    // clamped rather than wrapped into a negative cost.
    const double decimetres = std::trunc(metres * 10.0);
    // Truncation makes 12.37 m into 123 decimetres. NaN must be caught before the cast; it gets
    // the largest length, so such a road is costly instead of free.
    if (std::isnan(decimetres) || decimetres >= double(INT32_MAX)) return INT32_MAX;
    return decimetres <= 0 ? 0 : int32_t(decimetres);
}

namespace {

// `metres` with the length on the sphere of each segment of the points
// added in turn.
double AddSphereMetres(double metres, const CPointFloat64* points, size_t count) {
    // Takes the running total instead of returning a partial sum, so lengths are added one by one
    // across parts. Fewer than two points leave the total unchanged.
    for (size_t i = 1; i < count; ++i) metres += DistanceInUnits(points[i - 1], points[i], kMetreDistanceIndex);
    return metres;
}

}  // namespace

double ShapeLengthMetres(IShape* shape, int32_t mapUnit) {
    double metres = 0;
    // Degrees have no fixed length on the ground, so planar length cannot simply be scaled; each
    // segment is measured on the sphere. Parts whose points cannot be read add nothing.
    if (mapUnit == kUnitDegree) {
        const int parts = shape->GetPartCount();
        for (int part = 0; part < parts; ++part) {
            int count = 0;
            const CPointFloat64* points = shape->GetPartPoints(part);
            if (!points || !shape->GetPartPointCount(part, &count) || count < 0) continue;
            metres = AddSphereMetres(metres, points, size_t(count));
        }
    } else {
        metres = ConvertUnits(ShapeTotalLength(shape), mapUnit, kUnitMetre, nullptr);
    }
    return metres;
}

double LineLengthMetres(std::span<const CPointFloat64> points, int32_t mapUnit) {
    // Starts from 0 and adds in the same order as ShapeLengthMetres does for a single part, which
    // keeps the two results identical.
    if (mapUnit == kUnitDegree) return AddSphereMetres(0, points.data(), points.size());
    const double length = points.empty() ? 0.0 : PolylineLength(points.data(), int(points.size()));
    return ConvertUnits(length, mapUnit, kUnitMetre, nullptr);
}

int CRouteNetBuilder::GetOneWayKind(IShapeAttr* attributes, const SFields& fields) const {
    if (fields.oneWay < 0) return 1;
    std::u16string text;
    if (!ReadFieldText(attributes, fields.oneWay, &text)) ThrowRouteError(u"Can't get a value of the one way road field.");
    const std::u16string value = Trim(text);
    // Blank text is settled before the comparisons, so a setting left empty cannot match it. Text
    // that matches no setting counts as two-way, and if two settings are equal the earlier
    // comparison wins.
    if (value.empty()) return 1;
    if (EqualsNoCase(value, fromTo_)) return 2;
    if (EqualsNoCase(value, toFrom_)) return 3;
    if (EqualsNoCase(value, closed_)) return 0;
    return 1;
}

uint16_t CRouteNetBuilder::GetLinkSpeed(IShapeAttr* attributes, const SFields& fields) const {
    double speed = 0;
    if (fields.speed >= 0) {
        double value = 0;
        if (!attributes->GetDouble(fields.speed, &value)) ThrowRouteError(u"Can't get a value of the speed field.");
        if (value > 0) speed = value;
    }
    // Each source is tried only while no positive speed is found, so a class stored as 0 or less
    // still falls through to the default. With a speed field of 0 and text " a1 ", the lookup key
    // is "A1"; a stored 60 mph then gives 27 metres per second.
    if (!(speed > 0) && fields.roadClass >= 0) {
        std::u16string text;
        if (!ReadFieldText(attributes, fields.roadClass, &text))
            ThrowRouteError(u"Can't get a value of the road class field.");
        const auto it = roadClasses_.find(ToUpper(Trim(text)));
        if (it != roadClasses_.end()) speed = it->second;
    }
    if (!(speed > 0)) speed = defaultSpeed_;
    return ToMetresPerSecond(speed);
}

int CRouteNetBuilder::BuildNetwork(std::u16string_view mapFile, std::u16string_view networkFile,
                                   IRouteProgress* progress) {
    // Declared outside the block so that the graph outlives the source and cursor, whose
    // references are released before EndBuild and Save.
    ComPtr<CRouteNetImpl> network;
    int handled = 0;
    {
        ComPtr<IGeoDS> source;
        if (!OpenVectorDataSource(mapFile, u"", source.put(), nullptr)) ThrowRouteError(u"Can't open map file.");
        if (source->GetShapeKind() != 1) ThrowRouteError(u"Only road/line map files are supported.");
        SFields fields;
        fields.oneWay = FindRoadField(source->GetFieldDesc(), oneWayField_);
        fields.speed = FindRoadField(source->GetFieldDesc(), speedField_);
        fields.roadClass = FindRoadField(source->GetFieldDesc(), roadClassField_);
        const bool needAttributes = fields.oneWay >= 0 || fields.speed >= 0 || fields.roadClass >= 0;

        ComPtr<IRecset> cursor;
        if (!source->GetAllRecords(cursor.put())) throw CMemoryException();
        network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
        network->SetMapUnit(mapUnit_);
        // Without a speed or class field every link has the default speed, so no table is needed.
        // A default that rounds to 0 is not passed on, and the network keeps its own.
        if (fields.speed < 0 && fields.roadClass < 0) network->SetSpeedTableEnabled(false);
        if (const uint16_t speed = ToMetresPerSecond(defaultSpeed_); speed != 0) network->SetDefaultSpeed(speed);

        const int32_t records = cursor->GetRecordCount();
        if (records <= 0) ThrowRouteError(u"The map file has no roads.");
        network->BeginBuild(records);
        network->ReserveNodes(int64_t(records) * 2);

        std::vector<SEdgeInfo> edges;
        edges.reserve(size_t(records));
        CProgressCounter firstPass(progress, records, 30);
        for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
            ComPtr<IShape> shape;
            if (!cursor->GetShape(shape.put(), 0) || !shape) continue;
            const int32_t record = RecordNumber(cursor.get());
            // Recorded before the ends are checked, so unusable and closed roads are listed too;
            // the second pass sorts them out again.
            edges.push_back({record, LinkLength(shape.get())});
            CPointFloat64 first, last;
            if (!GetChainEnds(shape.get(), &first, &last)) continue;
            bool closed = false;
            if (fields.oneWay >= 0) {
                ComPtr<IShapeAttr> attributes;
                if (!cursor->GetAttributes(attributes.put())) throw CUserException();
                closed = GetOneWayKind(attributes.get(), fields) == 0;
            }
            // A closed road gets no link, so its ends are not registered on its account; they
            // become nodes only if an open road shares them.
            if (!closed) {
                network->AddNodePoint(first);
                network->AddNodePoint(last);
            }
            firstPass.Advance();
        }
        network->SortNodes();
        firstPass.Steps(1);
        // The stable sort keeps cursor order among equal lengths, making the link order
        // repeatable: lengths 50, 80, 50 for records 0, 1, 2 are visited as 1, 0, 2.
        std::stable_sort(edges.begin(), edges.end(),
                         [](const SEdgeInfo& a, const SEdgeInfo& b) { return a.length > b.length; });
        firstPass.Steps(2);

        CProgressCounter secondPass(progress, records, 62);
        for (const SEdgeInfo& edge : edges) {
            VARIANT id;
            VariantInit(&id);
            id.vt = VT_I4;
            id.lVal = edge.record;
            ComPtr<IShape> shape;
            // The first pass read this record's shape, so failing to find or read it now aborts
            // the build instead of dropping the road.
            if (!cursor->MoveToFeature(&id) || !cursor->GetShape(shape.put(), 0) || !shape) throw CMemoryException();
            const int32_t record = RecordNumber(cursor.get());
            SNetLink link;
            if (!GetChainEnds(shape.get(), &link.first, &link.last)) continue;
            link.length = edge.length;
            // Adding 1 keeps record 0 usable, since an id of 0 could carry no sign. Record 4
            // becomes 5, or -5 when stored against its direction, and LinkIndexFromId maps both
            // back to 4.
            link.linkId = record + 1;
            int kind = 1;
            ComPtr<IShapeAttr> attributes;
            if (needAttributes) {
                if (!cursor->GetAttributes(attributes.put())) throw CUserException();
                kind = GetOneWayKind(attributes.get(), fields);
                link.speed = GetLinkSpeed(attributes.get(), fields);
            } else {
                link.speed = network->GetDefaultSpeed();
            }
            switch (kind) {
            case 1:
                network->AddLink(link);
                break;
            case 2:
                link.directed = 1;
                network->AddLink(link);
                break;
            case 3:
                // Ends and sign change together: the directed link then runs the way traffic may
                // go, and the negative id tells that this is against the digitised order.
                std::swap(link.first, link.last);
                link.linkId = -link.linkId;
                link.directed = 1;
                network->AddLink(link);
                break;
            default:
                break;
            }
            // Closed roads are counted as well, so a layer with only closed roads still answers 1;
            // roads rejected by GetChainEnds are not.
            ++handled;
            secondPass.Advance();
        }
    }
    network->EndBuild();
    // Steps does not look at cancellation, so once the second pass is over a cancel request no
    // longer stops the file from being written.
    if (progress) CProgressCounter(progress, 1, 1).Steps(3);
    kernel::FileError why;
    if (!network->Save(networkFile, &why)) {
        // The reason, when the file system gave one, follows the message.
        std::u16string message = u"An error occured while saving network file.";
        if (!why.text.empty()) message += u" " + why.text + u".";
        ThrowRouteError(message);
    }
    if (progress) CProgressCounter(progress, 1, 1).Steps(3);
    return handled > 0 ? 1 : 0;
}

}  // namespace korvel

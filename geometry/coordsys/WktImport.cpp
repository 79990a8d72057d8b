/*
 * Turns WKT text into a CoordSysParams record. SetWktCore parses the text and hands the tree to
 * ApplyParsedCoordSys, which resets the record, reads units and projection through CWktReader,
 * refuses what it cannot use, and then fills in parameters, ellipsoid, datum shift and codes.
 * Order matters in three places: the projection is read before its parameters, the ellipsoid
 * before the datum is looked up by name, and the Web Mercator test comes after both because it
 * overwrites what they stored.
 */
#include "geometry/coordsys/WktImport.h"

#include "geometry/coordsys/EpsgImport.h"
#include "geometry/coordsys/EpsgTables.h"
#include "geometry/coordsys/WktNames.h"
#include "geometry/units/UnitsOfMeasure.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

namespace korvel {

namespace {

// Typed reads of a parsed description.
class CWktReader {
public:
    explicit CWktReader(CWktSpatialReference& wkt) : wkt_(wkt), root_(wkt.Root()) {}

    const CWktNode* Find(std::string_view name) const { return root_ ? root_->FindNode(name) : nullptr; }

    double PrimeMeridian() const {
        const CWktNode* node = Find("PRIMEM");
        if (node && node->ChildCount() > 1) {
            const double value = LeadingNumber(node->Child(1)->Value());
            if (value != 0.0) return value;
        }
        return 0.0;
    }

    // The first UNIT child, with a value, of the node.
    static const CWktNode* UnitOf(const CWktNode* node) {
        // Only direct children count, so the angular UNIT of a GEOGCS nested in a PROJCS is not
        // taken for the linear one. Callers rely on the child count tested here when they read
        // Child(1).
        if (!node) return nullptr;
        for (int i = 0; i < node->ChildCount(); ++i) {
            const CWktNode* child = node->Child(i);
            if (EqualNoCase(child->Value(), "UNIT") && child->ChildCount() > 1) return child;
        }
        return nullptr;
    }

    const CWktNode* ProjectedNode() const { return Find("PROJCS"); }
    const CWktNode* GeographicNode() const { return Find("GEOGCS"); }

    // Metres per unit: from the PROJCS, or else the LOCAL_CS. A description that is only
    // geographic gets 1.0.
    double LinearUnit() const {
        const CWktNode* node = ProjectedNode();
        if (!node) node = Find("LOCAL_CS");
        const CWktNode* unit = UnitOf(node);
        return unit ? LeadingNumber(unit->Child(1)->Value()) : 1.0;
    }

    double AngularUnit() const {
        // A GEOGCS without a unit is in degrees, as it is without a GEOGCS.
        const CWktNode* unit = UnitOf(GeographicNode());
        return unit ? LeadingNumber(unit->Child(1)->Value()) : kRadiansPerDegree;
    }

    // The PROJECTION's name row, null when there is no PROJECTION or the
    // name is unknown. `hasProjection` tells the two apart.
    const SProjectionName* Projection(bool* hasProjection) {
        const CWktNode* node = Find("PROJECTION");
        *hasProjection = node != nullptr;
        if (!node) return nullptr;
        const std::string& name = node->Child(0)->Value();
        // ParameterByIndex reads this flag, so Projection has to run before any parameter is asked
        // for by index.
        wkt_.albers = name == "Albers";
        return FindProjectionName(name);
    }

    // The exact name wins; the aliases are tried only when it is absent. With only
    // "longitude_of_center" in the text, a request for "central_meridian" gets that value, and
    // "longitude_of_origin" is the last resort.
    std::optional<double> ParameterByName(std::string_view name) const {
        if (auto value = ExactParameter(name)) return value;
        if (EqualNoCase(name, "latitude_of_origin")) return ExactParameter("latitude_of_center");
        if (EqualNoCase(name, "central_meridian")) {
            if (auto value = ExactParameter("longitude_of_center")) return value;
            return ExactParameter("longitude_of_origin");
        }
        return std::nullopt;
    }

    double ParameterByIndex(int index, double defaultValue) const {
        // For "Albers" the two centre slots are answered from the names of the central meridian
        // and central parallel, so a text that gives only those still fills the centre slots.
        if (wkt_.albers) {
            if (index == ProjParam::LongitudeOfCenter) index = ProjParam::CentralMeridian;
            else if (index == ProjParam::LatitudeOfCenter) index = ProjParam::CentralParallel;
        }
        // One index can have several rows, and the first whose name or alias occurs in the text
        // decides. Callers pass a default that the text is not expected to hold, to recognize a
        // missing parameter.
        for (const SParameterName& row : ParameterNames()) {
            if (row.index != index) continue;
            if (auto value = ParameterByName(row.name)) return *value;
        }
        return defaultValue;
    }

    // The code of the node's own AUTHORITY, 0 when there is none. Nested nodes are not searched,
    // so a PROJCS never answers with the code of its GEOGCS. The authority's name is not looked
    // at: 102100 is returned whoever issued it.
    static int AuthorityCode(const CWktNode* node) {
        if (!node) return 0;
        for (int i = 0; i < node->ChildCount(); ++i) {
            const CWktNode* child = node->Child(i);
            if (!EqualNoCase(child->Value(), "AUTHORITY") || child->ChildCount() <= 1) continue;
            const double value = std::trunc(LeadingNumber(child->Child(1)->Value()));
            // Out-of-range codes name nothing; converting them would be
            // undefined.
            return std::isfinite(value) && value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int>(value) : 0;
        }
        return 0;
    }

    // The unit's name decides, and its size is looked up only when the name is unknown. A non-null
    // `unit` must come from UnitOf, which ensures the two children read here.
    static int UnitCode(const CWktNode* unit, int missing) {
        if (!unit) return missing;
        if (int code = FindUnitCodeByName(unit->Child(0)->Value())) return code;
        return FindUnitCode(LeadingNumber(unit->Child(1)->Value()), 9001);
    }

private:
    // Reads only PARAMETER nodes directly under the PROJCS that have exactly a name and a value.
    // When a name is repeated, the first one counts.
    std::optional<double> ExactParameter(std::string_view name) const {
        const CWktNode* projcs = ProjectedNode();
        if (!projcs) return std::nullopt;
        for (int i = 0; i < projcs->ChildCount(); ++i) {
            const CWktNode* child = projcs->Child(i);
            if (!EqualNoCase(child->Value(), "PARAMETER") || child->ChildCount() != 2) continue;
            if (EqualNoCase(child->Child(0)->Value(), name)) return LeadingNumber(child->Child(1)->Value());
        }
        return std::nullopt;
    }

    // Held by reference and not const because Projection writes the albers flag into it; the tree
    // must outlive the reader.
    CWktSpatialReference& wkt_;
    const CWktNode* root_;
};

// The OGC and ESRI spellings of three datums. A code found here keeps ReadDatumShiftByName from
// running, so these datums get a shift only from a TOWGS84 in the text.
int DatumCodeByName(std::string_view name) {
    if (EqualNoCase(name, "North_American_Datum_1927") || EqualNoCase(name, "D_North_American_1927")) return 6267;
    if (EqualNoCase(name, "North_American_Datum_1983") || EqualNoCase(name, "D_North_American_1983")) return 6269;
    // ESRI spells the WGS 84 datum as it spells the North American ones.
    if (EqualNoCase(name, "WGS_1984") || EqualNoCase(name, "D_WGS_1984")) return 6326;
    return 0;
}

void ReadDatumShift(const CWktReader& reader, CoordSysParams& params) {
    const CWktNode* node = reader.Find("TOWGS84");
    if (!node) return;
    const int n = node->ChildCount();
    int count = 0;
    // Three to five values are read as a translation alone, and seven or more as the full set of
    // seven. Fewer than three, or exactly six, leave the record without a shift.
    if (n >= 3 && n <= 5) {
        count = 3;
    } else if (n >= 7) {
        count = 7;
        // Empty is not the same as zero: four blank trailing values reduce the shift to three
        // parameters, while 84,87,98,0,0,0,0 stays a shift of seven.
        bool restEmpty = true;
        for (int i = 3; i < 7; ++i)
            if (!node->Child(i)->Value().empty()) restEmpty = false;
        if (restEmpty) count = 3;
    }
    if (count == 0) return;
    for (int i = 0; i < count; ++i) params.towgs84[i] = LeadingNumber(node->Child(i)->Value());
    params.towgs84Count = count;
    // Set even when every value is zero, so an explicit null shift also keeps the tables from
    // being consulted.
    params.hasTowgs84 = 1;
}

// A WKT without TOWGS84 (ESRI never writes one) still names its datum:
// find it in the tables, by its authority code or by any spelling of its
// name, and take the shift setting the geographic system's code would
// give. The ellipsoid must be the datum's own, so that a name reused for
// another figure shifts nothing.
void ReadDatumShiftByName(const CWktNode* datum, CoordSysParams& params) {
    if (!datum || datum->ChildCount() < 1) return;
    int code = CWktReader::AuthorityCode(datum);
    // The authority code is kept only if the tables have a geographic system for it; otherwise the
    // name replaces it. If neither is known, the record is left as it was.
    if (!FindGeographicSystemOfDatum(code)) code = FindDatumCodeByName(datum->Child(0)->Value());
    const SEpsgGeographic* row = FindGeographicSystemOfDatum(code);
    if (!row) return;
    const char* name = nullptr;
    double semiMajor = 0.0, inverseFlattening = 0.0;
    if (!GetEllipsoidInfo(row->ellipsoidCode, &name, &semiMajor, &inverseFlattening)) return;
    // The tolerances absorb rounding in the text. GRS 80 and WGS 84 differ by about 1.5e-6 in
    // inverse flattening and pass as equal, while Clarke 1866, with a semi-major axis 69.4 m
    // longer than that of WGS 84, does not.
    if (std::fabs(semiMajor - params.semiMajor) > 0.5 || std::fabs(inverseFlattening - params.inverseFlattening) > 1e-4)
        return;
    // Imported into a scratch record so that only the datum code and shift are taken over; units,
    // projection and ellipsoid stay as the text gave them.
    CoordSysParams fromCode;
    if (!ImportGeographic(fromCode, *row)) return;
    params.datumCode = row->datumCode;
    params.hasTowgs84 = fromCode.hasTowgs84;
    params.towgs84Count = fromCode.towgs84Count;
    for (int i = 0; i < 7; ++i) params.towgs84[i] = fromCode.towgs84[i];
}

// Web Mercator written as a plain Mercator on the WGS 84 ellipsoid, as GDAL
// writes EPSG 3857 in WKT1: told by the system's authority code, by the
// PROJ definition GDAL adds as an EXTENSION, or by the system's name. The
// sphere is the semi-major axis's unless the PROJ definition names another.
std::optional<double> WebMercatorSphere(const CWktReader& reader, double semiMajor) {
    const CWktNode* projcs = reader.ProjectedNode();
    if (!projcs) return std::nullopt;
    std::optional<double> sphere;
    for (int i = 0; i < projcs->ChildCount(); ++i) {
        const CWktNode* child = projcs->Child(i);
        if (!EqualNoCase(child->Value(), "EXTENSION") || child->ChildCount() != 2 ||
            !EqualNoCase(child->Child(0)->Value(), "PROJ4"))
            continue;
        // A matching PROJ definition outranks the authority code and the name, since it can state
        // its own radius. With several, the last match counts.
        if (auto radius = WebMercatorSphereOfProjDefinition(child->Child(1)->Value(), semiMajor)) sphere = radius;
    }
    if (sphere) return sphere;
    switch (CWktReader::AuthorityCode(projcs)) {
        case 3857:
        case 3785:
        case 900913:
        case 102100:
        case 102113: return semiMajor;
        default: break;
    }
    // The name by its letters and digits alone, in lower case.
    std::string name;
    // "WGS 84 / Pseudo-Mercator" becomes "wgs84pseudomercator", so spaces, slashes and underscores
    // make no difference to the comparison below.
    if (projcs->ChildCount() > 0) {
        for (const char c : projcs->Child(0)->Value()) {
            // The character functions are undefined for negative values, which bytes of UTF-8 text
            // can be where char is signed.
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u)) name.push_back(static_cast<char>(std::tolower(u)));
        }
    }
    for (const char* known : {"wgs84pseudomercator", "popularvisualisationcrsmercator", "wgs1984webmercator",
                              "wgs1984webmercatorauxiliarysphere", "googlemapsglobalmercator"})
        if (name == known) return semiMajor;
    return std::nullopt;
}

}  // namespace

std::optional<double> WebMercatorSphereOfProjDefinition(std::string_view definition, double semiMajor) {
    // The value of "+key=value", if the definition has the key.
    auto value = [&](std::string_view key) -> std::optional<std::string_view> {
        // A hit counts only as a whole key: at the start or after a space, and followed by "=", a
        // space or the end. Thus "+a" does not match within "+axis=enu", and the search goes on
        // behind it.
        for (size_t at = definition.find(key); at != std::string_view::npos; at = definition.find(key, at + 1)) {
            if (at > 0 && definition[at - 1] != ' ') continue;
            std::string_view rest = definition.substr(at + key.size());
            // A key without a value gives an empty view, which is distinct from the nullopt of an
            // absent key.
            if (rest.empty() || rest.front() == ' ') return std::string_view();
            if (rest.front() != '=') continue;
            rest.remove_prefix(1);
            return rest.substr(0, rest.find(' '));
        }
        return std::nullopt;
    };
    auto number = [&](std::string_view key) -> std::optional<double> {
        auto text = value(key);
        if (!text || text->empty()) return std::nullopt;
        return LeadingNumber(*text);
    };
    if (value("+proj") != std::optional<std::string_view>("merc")) return std::nullopt;
    // An explicit radius wins over the axes. Without it, "+a=6378137 +b=6378137" gives 6378137,
    // while unequal axes fall through to the test below, which the presence of "+b" then fails.
    if (auto radius = number("+R")) return *radius;
    const auto a = number("+a");
    const auto b = number("+b");
    if (a && b && *a == *b) return *a;
    if (value("+nadgrids") == std::optional<std::string_view>("@null") && !b && !value("+ellps") && !value("+rf") &&
        !value("+f"))
        return a ? *a : semiMajor;
    return std::nullopt;
}

int ApplyParsedCoordSys(CoordSysParams& params, CWktSpatialReference& wkt) {
    CWktReader reader(wkt);
    params.Reset();
    params.primeMeridian = reader.PrimeMeridian();
    params.linearUnit = reader.LinearUnit();
    params.angularUnit = reader.AngularUnit();
    bool hasProjection = false;
    const SProjectionName* projection = reader.Projection(&hasProjection);
    int type = projection ? projection->projectionType : 0;
    // Type 20 is the Lambert conic with two standard parallels, 54 the one with a scale factor.
    // The default 2.0 marks a missing scale factor, so any other value, even 1.0, selects 54.
    if (type == 20 && reader.ParameterByIndex(ProjParam::ScaleFactor, 2.0) != 2.0) type = 54;

    if (wkt.Root() && EqualNoCase(wkt.Root()->Value(), "LOCAL_CS")) return 0;
    if (!reader.ProjectedNode() && !reader.GeographicNode()) return 0;
    if (reader.ProjectedNode() && type == 0) return 0;
    const ProjectionVariant variant = projection ? projection->variant : ProjectionVariant::Plain;
    // Only an explicit non-zero sphere type is refused; a text without the parameter is taken as
    // type 0.
    if (variant == ProjectionVariant::AuxiliarySphere) {
        if (const CWktNode* projcs = reader.ProjectedNode()) {
            for (int i = 0; i < projcs->ChildCount(); ++i) {
                const CWktNode* child = projcs->Child(i);
                if (EqualNoCase(child->Value(), "PARAMETER") && child->ChildCount() == 2 &&
                    EqualNoCase(child->Child(0)->Value(), "Auxiliary_Sphere_Type") &&
                    LeadingNumber(child->Child(1)->Value()) != 0.0)
                    return 0;
            }
        }
    }

    if (type != 0) {
        params.projectionType = type;
        // HUGE_VAL marks a parameter the text does not give. The loop writes every slot, so the
        // Behrmann default has to be set after it.
        for (int i = 0; i < ProjParam::Count; ++i) params.parameters[i] = reader.ParameterByIndex(i, HUGE_VAL);
        params.projected = 1;
        if (variant == ProjectionVariant::Behrmann && !params.IsSet(ProjParam::StandardParallel1))
            params.SetParameter(ProjParam::StandardParallel1, 30.0);
    } else {
        params.projected = 0;
    }
    params.unknown = 0;

    if (const CWktNode* spheroid = reader.Find("SPHEROID"); spheroid && spheroid->ChildCount() > 2) {
        params.semiMajor = LeadingNumber(spheroid->Child(1)->Value());
        params.inverseFlattening = LeadingNumber(spheroid->Child(2)->Value());
    } else {
        // Without a complete SPHEROID the WGS 84 ellipsoid is assumed.
        params.semiMajor = 6378137.0;
        params.inverseFlattening = 298.257223563;
    }
    // The shift in the text comes first, and the tables are asked only if it is missing and the
    // datum is not one of the three known by name. The ellipsoid must be in the record by now,
    // because ReadDatumShiftByName compares against it.
    if (const CWktNode* datum = reader.Find("DATUM")) params.datumCode = DatumCodeByName(datum->Child(0)->Value());
    ReadDatumShift(reader, params);
    if (!params.hasTowgs84 && params.datumCode == 0) ReadDatumShiftByName(reader.Find("DATUM"), params);
    std::optional<double> webMercator;
    // The auxiliary sphere variant is Web Mercator by its projection name alone; an ordinary
    // Mercator, type 4, needs further evidence from WebMercatorSphere.
    if (variant == ProjectionVariant::AuxiliarySphere) webMercator = params.semiMajor;
    else if (type == 4) webMercator = WebMercatorSphere(reader, params.semiMajor);
    if (webMercator) {
        // Web Mercator projects WGS 84 coordinates as they are onto the
        // sphere: no datum of its own, so nothing shifts them.
        params.semiMajor = *webMercator;
        // Zero stands for a sphere here, as it does in WKT, where the true inverse flattening
        // would be infinite.
        params.inverseFlattening = 0.0;
        params.datumCode = 0;
        params.hasTowgs84 = 0;
        params.towgs84Count = 0;
    }

    const CWktNode* primem = reader.Find("PRIMEM");
    // The authority code is preferred, and the name is tried only when that gives 0. If both fail,
    // the code stays 0.
    params.primeMeridianCode = CWktReader::AuthorityCode(primem);
    if (params.primeMeridianCode == 0 && primem && primem->ChildCount() > 1 && !primem->Child(0)->Value().empty())
        params.primeMeridianCode = FindPrimeMeridianCodeByName(primem->Child(0)->Value());
    params.gcsCode = CWktReader::AuthorityCode(reader.GeographicNode());
    params.pcsCode = CWktReader::AuthorityCode(reader.ProjectedNode());
    // The codes for a missing unit, metre and degree, agree with the factors LinearUnit and
    // AngularUnit return in that case.
    params.linearUnitCode = CWktReader::UnitCode(CWktReader::UnitOf(reader.ProjectedNode()), 9001);
    params.angularUnitCode = CWktReader::UnitCode(CWktReader::UnitOf(reader.GeographicNode()), 9102);
    return 1;
}

int SetWktCore(CoordSysParams& params, std::string_view text) {
    // On a text shorter than three bytes substr returns what there is, so the comparison simply
    // fails.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    CWktSpatialReference wkt;
    if (!wkt.Import(text)) return 0;
    return ApplyParsedCoordSys(params, wkt);
}

}  // namespace korvel

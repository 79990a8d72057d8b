// The native description of a coordinate system: what the EPSG tables or a
// WKT text say about it, reduced to one flat record from which the PROJ
// definition text is composed.
#ifndef KORVEL_GEOMETRY_COORDSYS_COORDSYSPARAMS_H
#define KORVEL_GEOMETRY_COORDSYS_COORDSYSPARAMS_H

#include <cstdint>

namespace korvel {

// Projection parameter indexes. Angular values are stored in the system's
// angular unit, linear ones in its linear unit; longitudes are relative to
// the prime meridian.
namespace ProjParam {
inline constexpr int StandardParallel1 = 0;
inline constexpr int StandardParallel2 = 1;
inline constexpr int LongitudeOfOrigin = 2;
inline constexpr int LatitudeOfOrigin = 3;
inline constexpr int FalseEasting = 4;
inline constexpr int FalseNorthing = 5;
inline constexpr int CentralMeridian = 6;
inline constexpr int CentralParallel = 7;
inline constexpr int ScaleFactor = 8;
inline constexpr int Azimuth = 9;
inline constexpr int LatitudeOfPoint1 = 10;
inline constexpr int LatitudeOfPoint2 = 11;
inline constexpr int LongitudeOfPoint1 = 12;
inline constexpr int LongitudeOfPoint2 = 13;
inline constexpr int LongitudeOfCenter = 14;
inline constexpr int LatitudeOfCenter = 15;
inline constexpr int RectifiedGridAngle = 16;
inline constexpr int PseudoStandardParallel1 = 17;
inline constexpr int Count = 18;
}  // namespace ProjParam

// Radians per degree as the record and the tables use it.
inline constexpr double kRadiansPerDegree = 0.0174532925199433;

// Plain data: copying the record copies the whole system. Text fields point
// at names owned by the EPSG tables or at a shared empty string, never at
// storage a record owns.
struct CoordSysParams {
    int32_t projected = 0;
    int32_t unknown = 1;
    int32_t gcsCode = 0;
    int32_t datumCode = 0;
    int32_t primeMeridianCode = 0;
    int32_t angularUnitCode = 0;
    int32_t ellipsoidCode = 0;
    const char* gcsName = "";
    const char* datumName = "";
    const char* ellipsoidName = "";
    const char* primeMeridianName = "";
    const char* angularUnitName = "";
    double primeMeridian = 0.0;  // degrees east of Greenwich
    double semiMajor = 0.0;      // metres
    double inverseFlattening = 0.0;
    double towgs84[7] = {};
    int32_t hasTowgs84 = 0;
    int32_t towgs84Count = 0;
    double angularUnit = 0.0;  // radians per angular unit
    int32_t pcsCode = 0;
    const char* pcsName = "";
    const char* linearUnitName = "";
    int32_t linearUnitCode = 0;
    double linearUnit = 0.0;  // metres per linear unit
    int32_t projectionType = 0;
    // Valid when unitsCached is 1; filled by the first parameter read or
    // write after a reset.
    int32_t unitsCached = 0;
    double cachedPrimeMeridian = 0.0;
    double cachedLinearUnit = 0.0;
    double cachedAngularDegrees = 0.0;
    double parameters[ProjParam::Count];  // HUGE_VAL marks an unset value

    CoordSysParams();

    // Back to the state of a new, unknown system.
    void Reset();

    [[nodiscard]] bool IsSet(int index) const;

    // Parameter `index` in degrees east of Greenwich and metres, after the
    // fallbacks (latitude of origin from latitude of centre, then from the
    // first standard parallel; central meridian from longitude of centre,
    // then from longitude of origin), or `defaultValue` converted the same
    // way when none is set. A system that is not projected, and an index
    // above 17, give `defaultValue` as it is.
    double GetParameter(int index, double defaultValue);
    // The same read with longitudes left relative to the prime meridian,
    // which is how a PROJ definition that names its prime meridian wants
    // them.
    double GetParameterFromPrimeMeridian(int index, double defaultValue);
    // Stores a value given in degrees east of Greenwich and metres in the
    // system's own units. Answers 0 for an index above 17.
    int SetParameter(int index, double value);

private:
    void CacheUnits();
    double ReadConverted(int index, double defaultValue, bool addPrimeMeridian);
};

// Whether index `i` holds an angle, a longitude, or a length.
[[nodiscard]] bool IsAngularParameter(int index);
[[nodiscard]] bool IsLongitudeParameter(int index);
[[nodiscard]] bool IsLinearParameter(int index);

}  // namespace korvel

#endif

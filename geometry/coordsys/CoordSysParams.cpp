/*
 * Holds projection parameters in the units they were written in and converts them on the way in
 * and out. Reads scale angles to degrees and lengths by the linear unit, and can add the prime
 * meridian to longitudes; SetParameter undoes this before storing. Both use factors that
 * CacheUnits takes once.
 */
#include "geometry/coordsys/CoordSysParams.h"

#include <cmath>

namespace korvel {

bool IsAngularParameter(int index) {
    switch (index) {
        case ProjParam::StandardParallel1:
        case ProjParam::StandardParallel2:
        case ProjParam::LongitudeOfOrigin:
        case ProjParam::LatitudeOfOrigin:
        case ProjParam::CentralMeridian:
        case ProjParam::Azimuth:
        case ProjParam::LatitudeOfPoint1:
        case ProjParam::LatitudeOfPoint2:
        case ProjParam::LongitudeOfPoint1:
        case ProjParam::LongitudeOfPoint2:
        case ProjParam::LongitudeOfCenter:
        case ProjParam::LatitudeOfCenter:
        case ProjParam::RectifiedGridAngle:
            return true;
        default:
            return false;
    }
}

// Each index here must also be in IsAngularParameter: SetParameter stores non-angular values
// before it tests for longitudes.
bool IsLongitudeParameter(int index) {
    return index == ProjParam::LongitudeOfOrigin || index == ProjParam::CentralMeridian ||
           index == ProjParam::LongitudeOfPoint1 || index == ProjParam::LongitudeOfPoint2 ||
           index == ProjParam::LongitudeOfCenter;
}

bool IsLinearParameter(int index) { return index == ProjParam::FalseEasting || index == ProjParam::FalseNorthing; }

CoordSysParams::CoordSysParams() {
    // HUGE_VAL marks a parameter as unset, since zero is an ordinary value.
    for (double& p : parameters) p = HUGE_VAL;
}

void CoordSysParams::Reset() { *this = CoordSysParams(); }

bool CoordSysParams::IsSet(int index) const {
    return index >= 0 && index < ProjParam::Count && parameters[index] != HUGE_VAL;
}

void CoordSysParams::CacheUnits() {
    // The units must be filled in before the first conversion; while the flag is set, later
    // changes to them have no effect.
    if (unitsCached) return;
    unitsCached = 1;
    cachedPrimeMeridian = primeMeridian;
    cachedLinearUnit = linearUnit;
    // Parameters are written in the unit of the geographic system whenever
    // it names one: ESRI projection files carry no authority codes, and
    // their NTF Paris parameters are grads all the same. Without a unit the
    // degree is assumed.
    cachedAngularDegrees = angularUnit > 0.0 ? angularUnit / kRadiansPerDegree : 1.0;
    // A degree written with rounding, such as 0.01745329252, becomes exactly 1, so the tests
    // against 1.0 skip the scaling.
    if (std::fabs(cachedAngularDegrees - 1.0) <= 1e-9) cachedAngularDegrees = 1.0;
}

double CoordSysParams::ReadConverted(int index, double defaultValue, bool addPrimeMeridian) {
    if (!projected || index < 0 || index >= ProjParam::Count) return defaultValue;
    CacheUnits();
    double value = parameters[index];
    if (value == HUGE_VAL) {
        if (index == ProjParam::LatitudeOfOrigin) {
            value = parameters[ProjParam::LatitudeOfCenter];
            if (value == HUGE_VAL) value = parameters[ProjParam::StandardParallel1];
        } else if (index == ProjParam::CentralMeridian) {
            value = parameters[ProjParam::LongitudeOfCenter];
            if (value == HUGE_VAL) value = parameters[ProjParam::LongitudeOfOrigin];
        }
        if (value == HUGE_VAL) value = defaultValue;
    }
    if (IsAngularParameter(index) && cachedAngularDegrees != 1.0) value *= cachedAngularDegrees;
    if (IsLinearParameter(index) && cachedLinearUnit != 1.0) value *= cachedLinearUnit;
    // The prime meridian is added after scaling because it is not in the parameters' unit: 3 grads
    // with a meridian of 2.5 give 3 * 0.9 + 2.5 = 5.2.
    if (addPrimeMeridian && IsLongitudeParameter(index) && cachedPrimeMeridian != 0.0) value += cachedPrimeMeridian;
    return value;
}

double CoordSysParams::GetParameter(int index, double defaultValue) { return ReadConverted(index, defaultValue, true); }

double CoordSysParams::GetParameterFromPrimeMeridian(int index, double defaultValue) {
    return ReadConverted(index, defaultValue, false);
}

int CoordSysParams::SetParameter(int index, double value) {
    if (index < 0 || index >= ProjParam::Count) return 0;
    CacheUnits();
    if ((cachedAngularDegrees == 1.0 && cachedPrimeMeridian == 0.0) || !IsAngularParameter(index)) {
        if (IsLinearParameter(index) && cachedLinearUnit != 1.0 && cachedLinearUnit > 0.0) value /= cachedLinearUnit;
        parameters[index] = value;
    } else if (IsLongitudeParameter(index)) {
        // Reverses GetParameter in the opposite order: (5.2 - 2.5) / 0.9 stores 3 again. A
        // longitude must therefore be passed with the prime meridian included.
        parameters[index] = (value - cachedPrimeMeridian) / cachedAngularDegrees;
    } else {
        parameters[index] = value / cachedAngularDegrees;
    }
    return 1;
}

}  // namespace korvel

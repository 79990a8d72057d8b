#include "geometry/units/Geodesic.h"

#include <cmath>

namespace korvel {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEquatorialDiameter = 12756274.0;
constexpr double kFlattening = 0.003352813;

}  // namespace

double GeodesicDistance(const CPointFloat64& p, const CPointFloat64& q) {
    if (p == q) return 0.0;
    const double F = (q.y + p.y) / 2.0 * kRadiansPerDegree;
    const double G = (q.y - p.y) / 2.0 * kRadiansPerDegree;
    const double L = (q.x - p.x) / 2.0 * kRadiansPerDegree;
    const double sinG2 = std::sin(G) * std::sin(G);
    const double cosG2 = std::cos(G) * std::cos(G);
    const double sinF2 = std::sin(F) * std::sin(F);
    const double cosF2 = std::cos(F) * std::cos(F);
    const double sinL2 = std::sin(L) * std::sin(L);
    const double cosL2 = std::cos(L) * std::cos(L);
    const double S = sinG2 * cosL2 + cosF2 * sinL2;
    const double K = cosG2 * cosL2 + sinF2 * sinL2;
    // S = 0: the same place under different coordinates (a pole reached at
    // two longitudes, a longitude given as x and x + 360).
    if (S == 0.0) return 0.0;
    const double omega = std::atan(std::sqrt(S / K));
    const double R = std::sqrt(S * K) / omega;
    const double H2 = (3.0 * R + 1.0) / (2.0 * S);
    double correction = -H2 * cosF2 * sinG2;
    // K = 0 only for exactly antipodal points, where the first term has no
    // limit; the second alone stays within metres of the true distance.
    if (K != 0.0) {
        const double H1 = (3.0 * R - 1.0) / (2.0 * K);
        correction += H1 * sinF2 * cosG2;
    }
    return kEquatorialDiameter * omega * (1.0 + kFlattening * correction);
}

double ArcLength(double degrees) {
    // Whole half turns, from the integer part of the angle (the division is
    // exact here for any angle a double can count in whole degrees).
    const double halfTurns = std::trunc(std::trunc(degrees) / 180.0);
    const double r = (degrees - 180.0 * halfTurns) * kRadiansPerDegree / 2.0;
    const double s = std::sin(r);
    const double c = std::cos(r);
    return 12741994.0 * std::atan(std::sqrt(s * s / (c * c))) + 20015077.0 * halfTurns;
}

}  // namespace korvel

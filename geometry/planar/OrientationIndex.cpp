#include "geometry/planar/OrientationIndex.h"

#include <cmath>

namespace korvel {

namespace {

// a + b = sum + error exactly.
void TwoSum(double a, double b, double& sum, double& error) {
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// a * b = product + error exactly (the fused multiply-add rounds once).
void TwoProduct(double a, double b, double& product, double& error) {
    product = a * b;
    error = std::fma(a, b, -product);
}

// Adds `value` to the expansion `e` (components of increasing magnitude
// that do not overlap), keeping it exact.
int GrowExpansion(double* e, int count, double value) {
    double q = value;
    int out = 0;
    for (int i = 0; i < count; ++i) {
        double sum, error;
        TwoSum(q, e[i], sum, error);
        q = sum;
        if (error != 0.0) e[out++] = error;
    }
    if (q != 0.0) e[out++] = q;
    return out;
}

int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// The exact sign of (b.x - a.x)(c.y - a.y) - (b.y - a.y)(c.x - a.x),
// expanded into eight products of coordinates, each split exactly into two
// doubles and summed without rounding.
int ExactOrientation(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c) {
    const double terms[8][2] = {{b.x, c.y},  {-b.x, a.y}, {-a.x, c.y}, {a.x, a.y},
                                {-b.y, c.x}, {b.y, a.x},  {a.y, c.x},  {-a.y, a.x}};
    double expansion[16];
    int count = 0;
    for (const auto& t : terms) {
        double product, error;
        TwoProduct(t[0], t[1], product, error);
        count = GrowExpansion(expansion, count, error);
        count = GrowExpansion(expansion, count, product);
    }
    // The largest component comes last and decides the sign.
    return count ? Sign(expansion[count - 1]) : 0;
}

}  // namespace

int ExactOrientationIndex(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c) {
    const double determinant = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Infinite or NaN coordinates have no exact answer; keep the rounded one.
    if (!std::isfinite(determinant)) return Sign(determinant);
    return ExactOrientation(a, b, c);
}

}  // namespace korvel

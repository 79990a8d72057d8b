/*
 * Turns one chart's values into pie angles or bar boxes in pixels, keeping nothing between calls.
 * Pies are scaled by ChartTotal, which skips negative values, whereas bars use absolute values, so
 * a negative one still takes its share. Doubles become pixels through RoundToPixel or
 * TruncatedPixels, which clamp before casting because an out-of-range cast is undefined.
 */
#include "map/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Bar heights are kept to what device coordinates can hold after adding
// the chart's position.
constexpr double kLargestBarPixels = 1 << 24;

// Screen y grows downwards, so growing degrees run clockwise.
POINT RadialPoint(POINT centre, int radius, double degrees) {
    const double r = degrees * kRadiansPerDegree;
    return POINT{centre.x + RoundToPixel(radius * std::cos(r)), centre.y + RoundToPixel(radius * std::sin(r))};
}

int TruncatedPixels(double value) {
    return static_cast<int>(std::clamp(value, -kLargestBarPixels, kLargestBarPixels));
}

}  // namespace

int RoundToPixel(double value) {
    // 2.5 gives 3 and -2.5 gives -3.
    const double rounded = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    return static_cast<int>(std::clamp(rounded, -2147483647.0, 2147483647.0));
}

double ChartTotal(std::span<const double> values) {
    double total = 0;
    for (double v : values)
        if (std::isfinite(v) && v >= 0) total += v;
    return total;
}

int PieRadius(double total, double smallestTotal, double sizeFactor, int minPieSize) {
    if (!(sizeFactor > 0) || !std::isfinite(sizeFactor)) return minPieSize / 2;
    // With a smallest total of 50, a factor of 10 and a minimum size of 20, a total of 150 grows
    // by 10, so the diameter is 30 and the radius 15.
    const double growth = std::clamp((total - smallestTotal) / sizeFactor, 0.0, kLargestBarPixels);
    return (minPieSize + RoundToPixel(growth)) / 2;
}

std::vector<SPieSlice> PieSlices(std::span<const double> values, POINT centre, int radius, double pieStartAngle) {
    std::vector<SPieSlice> slices;
    const double total = ChartTotal(values);
    if (!(total > 0) || !std::isfinite(total)) return slices;
    double start = pieStartAngle - 90.0;
    for (size_t k = 0; k < values.size(); ++k) {
        const double v = values[k];
        if (!std::isfinite(v) || !(v > 0)) continue;
        const double sweep = v / total * 360.0;
        const POINT from = RadialPoint(centre, radius, start);
        const POINT to = RadialPoint(centre, radius, start + sweep);
        // At radius 10 a sweep of 1 degree from -90 has both ends at (0, -10) from the centre and
        // is dropped. A lone value sweeps exactly 360 and takes the other branch.
        if (from.x == to.x && from.y == to.y && sweep < 360.0) {
            if (sweep >= 180.0) slices.push_back(SPieSlice{static_cast<int>(k), start, 360.0});
        } else {
            slices.push_back(SPieSlice{static_cast<int>(k), start, sweep});
        }
        start += sweep;
    }
    return slices;
}

std::vector<SChartBar> ChartBars(std::span<const double> values, POINT position, int barWidth, int barHeight,
                                 double largestTotal) {
    std::vector<SChartBar> bars;
    const size_t n = values.size();
    if (n == 0) return bars;
    double sum = 0;
    for (double v : values)
        if (std::isfinite(v)) sum += std::fabs(v);
    if (!(sum > 0) || !std::isfinite(sum)) return bars;
    const double divisor = n == 1 ? largestTotal : sum;
    if (!(divisor > 0) || !std::isfinite(divisor)) return bars;

    std::vector<int> heights(n, 0);
    int group = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!std::isfinite(values[k])) continue;
        // Values 3 and -1 with a bar height of 40 divide by 4, giving heights 30 and -10.
        heights[k] = TruncatedPixels(barHeight * values[k] / divisor);
        group = std::max(group, heights[k]);
    }
    const int halfWidth = RoundToPixel(barWidth * 0.5);
    // The tallest positive bar is centred on the position: a group of 30 puts the baseline 15
    // below it. With no positive value the group stays 0 and the baseline is the position itself.
    const int baseline = position.y + RoundToPixel(group * 0.5);
    const int width = RoundToPixel(static_cast<double>(barWidth) / static_cast<double>(n));
    int left = position.x - halfWidth;
    for (size_t k = 0; k < n; ++k) {
        // A value that is not finite leaves a gap, since left still advances and the later bars
        // keep their places.
        if (std::isfinite(values[k])) {
            const int top = baseline - heights[k];
            bars.push_back(SChartBar{static_cast<int>(k),
                                     RECT{left, std::min(top, baseline), left + width, std::max(top, baseline)}});
        }
        // Neighbours share their border column.
        left += width - 1;
    }
    return bars;
}

}  // namespace korvel

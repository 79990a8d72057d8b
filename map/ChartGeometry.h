// Where the sectors of a pie chart and the bars of a bar chart fall on the
// surface, worked out from one chart's values. Pure functions of their
// arguments, so the renderer only attaches drawers and draws.
//
// Values that are not finite are never counted nor drawn: a NaN or an
// infinity read from a file must not turn a radius or a bar height into an
// undefined integer.
#ifndef KORVEL_MAP_CHARTGEOMETRY_H
#define KORVEL_MAP_CHARTGEOMETRY_H

#include "platform/gdil/Gdi.h"

#include <span>
#include <vector>

namespace korvel {

// One sector: the item it shows and its angles in degrees, clockwise on
// screen from 0 at three o'clock (CDrawDC::Pie).
struct SPieSlice {
    int item;
    double start;
    double sweep;
};

// One bar: the item it shows and its box (top <= bottom; a negative value
// hangs below the baseline).
struct SChartBar {
    int item;
    RECT rect;
};

// Half away from zero.
int RoundToPixel(double value);

// The sum of the values that are finite and not negative.
double ChartTotal(std::span<const double> values);

// The pie's radius: the diameter grows from `minPieSize` by one pixel per
// `sizeFactor` of total above the render's smallest total; with a factor
// of 0 (or less) every pie is `minPieSize` across.
int PieRadius(double total, double smallestTotal, double sizeFactor, int minPieSize);

// The sectors of the pie, in item order, the first starting at
// `pieStartAngle` - 90 (twelve o'clock for a start angle of 0). Values that
// are not above 0 have no sector. A sector whose two radial points round to
// the same pixel would be drawn by the device as the whole disc over the
// sectors before it: a thin one is left out, and one of half the circle or
// more is given as the whole turn it nearly is. The angles still advance
// past a sector left out.
std::vector<SPieSlice> PieSlices(std::span<const double> values, POINT centre, int radius, double pieStartAngle);

// The bars of one chart centred at `position`, `barWidth` wide in all and
// at most `barHeight` tall, sharing their border columns. Several items
// divide by the sum of the absolute values; a single item divides by
// `largestTotal` so that single bars compare across the layer. Nothing is
// drawn when the divisor is 0 (a single item when no value of the render
// was above 0).
std::vector<SChartBar> ChartBars(std::span<const double> values, POINT position, int barWidth, int barHeight,
                                 double largestTotal);

}  // namespace korvel

#endif

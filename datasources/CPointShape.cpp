/*
 * Answers shape queries from one stored point; a null required output gives 0.
 */
#include "datasources/CPointShape.h"

namespace korvel {

int CPointShape::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = DRect(point_.x, point_.y, point_.x, point_.y);
    return 1;
}

int CPointShape::GetCenter(CPointFloat64* center) {
    if (!center) return 0;
    *center = point_;
    return 1;
}

int CPointShape::GetPartPointCount(int part, int* count) {
    // Part 0 gives count 1 and success; part 2, say, gives count 0 and failure.
    if (!count) return 0;
    *count = part == 0 ? 1 : 0;
    return part == 0 ? 1 : 0;
}

int CPointShape::GetPointCount(int* count) {
    if (!count) return 0;
    *count = 1;
    return 1;
}

int CPointShape::GetPoints(int, CPointFloat64* buffer, int maximum, int* copied) {
    if (!buffer || maximum < 1) return 0;
    buffer[0] = point_;
    // The count is optional, unlike the buffer.
    if (copied) *copied = 1;
    return 1;
}

}  // namespace korvel

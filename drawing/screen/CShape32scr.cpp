/*
 * Keeps a screen shape as one flat point buffer and a table of parts, each naming a start and a
 * count in that buffer. A builder opens a part with BeginPart and fills it with SetPart; readers
 * of a single part go through ReadablePart, which tells a usable part from an absent one. The
 * table never shrinks, so a refilled shape reuses its entries. GetLabelPoint derives an anchor
 * from the unflagged parts and caches it, and changes to the parts clear that cache.
 */
#include "drawing/screen/CShape32scr.h"

#include "geometry/common/Exceptions.h"

#include <cmath>
#include <new>

namespace korvel {

namespace {

// The part table grows by this many entries at a time.
constexpr size_t kPartGrowth = 16;

}  // namespace

CShape32scr::CShape32scr() { ResetParts(); }

CShape32scr::~CShape32scr() = default;

int CShape32scr::GetKind() { return m_kind; }

BOOL CShape32scr::GetBounds(RECT* bounds) {
    if (!bounds) return 0;
    *bounds = m_bounds;
    return 1;
}

BOOL CShape32scr::GetScreenBounds(RECT* bounds) { return GetBounds(bounds); }

int CShape32scr::GetPartCount() { return m_partCount; }

const GrpInfo* CShape32scr::ReadablePart(int part) const {
    // The limit is the size of the table, not the number of parts in use. After the first
    // BeginPart the table has 16 entries, so with 3 parts in use index 5 answers null and index 16
    // throws.
    if (part < 0 || static_cast<size_t>(part) >= m_parts.size()) throw CInvalidArgException();
    // Beyond the parts in use but inside the table is an ordinary miss.
    if (part >= m_partCount) return nullptr;
    const GrpInfo& info = m_parts[static_cast<size_t>(part)];
    return info.flag ? nullptr : &info;
}

BOOL CShape32scr::GetPartPointCount(int part, int* count) {
    const GrpInfo* info = ReadablePart(part);
    if (!info || !count) return 0;
    *count = info->count;
    return 1;
}

BOOL CShape32scr::GetPoint(int part, int index, POINT* point) {
    const GrpInfo* info = ReadablePart(part);
    if (!info || !point || index < 0 || index >= info->count) return 0;
    *point = m_points[static_cast<size_t>(info->start + index)];
    return 1;
}

BOOL CShape32scr::CopyPart(int part, POINT* points, int count) { return CopyPartRange(part, 0, points, count); }

BOOL CShape32scr::CopyPartRange(int part, int start, POINT* points, int count) {
    const GrpInfo* info = ReadablePart(part);
    // The range is checked by subtraction because start + count could overflow. In a part of 5
    // points, start 3 allows a count of 2 but not 3; a count of 0 succeeds for a start up to 5.
    if (!info || !points || start < 0 || count < 0 || count > info->count - start) return 0;
    for (int i = 0; i < count; ++i) points[i] = m_points[static_cast<size_t>(info->start + start + i)];
    return 1;
}

const POINT* CShape32scr::GetPoints() { return m_points.data(); }

int CShape32scr::GetPointCount() { return m_pointCount; }

BOOL CShape32scr::GetPartCounts(int* counts) {
    if (!counts) return 0;
    for (int i = 0; i < m_partCount; ++i) {
        const GrpInfo& info = m_parts[static_cast<size_t>(i)];
        // A flagged part keeps its points in the buffer, so these counts can add up to less than
        // GetPointCount.
        counts[i] = info.flag ? 0 : info.count;
    }
    return 1;
}

void CShape32scr::ResetParts() {
    // Entries are cleared but not removed, so an index that was inside the table before the reset
    // still misses quietly instead of throwing.
    for (GrpInfo& info : m_parts) info = GrpInfo{};
    m_partCount = 0;
    m_kind = -1;
    m_bounds = RECT{0, 0, 0, 0};
    m_points.clear();
    m_pointCount = 0;
    m_anchorValid = false;
}

int CShape32scr::BeginPart() {
    // Growing may move the table, so a GrpInfo pointer or reference taken earlier must not be used
    // after this call.
    if (static_cast<size_t>(m_partCount) >= m_parts.size()) m_parts.resize(m_parts.size() + kPartGrowth);
    m_parts[static_cast<size_t>(m_partCount)] = GrpInfo{};
    m_anchorValid = false;
    return m_partCount++;
}

// The points go to the end of the buffer whatever the part's index. A second call for the same
// part points it at the new run and leaves the former points in the buffer. `points` must not lie
// inside this shape's own buffer, since the insert may move it.
BOOL CShape32scr::SetPart(int part, const POINT* points, int count) {
    if (part < 0 || part >= m_partCount || count < 0 || (count > 0 && !points)) return 0;
    try {
        m_points.insert(m_points.end(), points, points + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    GrpInfo& info = m_parts[static_cast<size_t>(part)];
    // m_pointCount still holds the length before the insert, which is where the new run starts, so
    // it is read here before it is advanced.
    info.start = m_pointCount;
    info.count = count;
    m_pointCount += count;
    m_anchorValid = false;
    return 1;
}

void CShape32scr::SetPartFlag(int part, int flag) {
    if (part >= 0 && part < m_partCount) m_parts[static_cast<size_t>(part)].flag = flag;
    // Flagged parts take no part in the label anchor, so a changed flag can move it.
    m_anchorValid = false;
}

BOOL CShape32scr::AddRectPart(const RECT& rect) {
    // The first corner is repeated at the end because ComputeRingAnchor only walks neighbouring
    // points and does not close a ring itself.
    POINT ring[5] = {{rect.left, rect.top},
                     {rect.right, rect.top},
                     {rect.right, rect.bottom},
                     {rect.left, rect.bottom},
                     {rect.left, rect.top}};
    int part = BeginPart();
    if (SetPart(part, ring, 5)) return 1;
    RemoveLastPart();
    return 0;
}

void CShape32scr::RemoveLastPart() {
    if (m_partCount == 0) return;
    GrpInfo& last = m_parts[static_cast<size_t>(--m_partCount)];
    // Drop the part's points when they end the buffer, as they do for the
    // extra rings that are added and removed around label requests.
    if (last.count > 0 && last.start + last.count == m_pointCount) {
        // With a part of 4 points and an added ring of 5, the ring's 4 + 5 equals the 9 points
        // held, so the buffer is cut back to 4.
        m_pointCount = last.start;
        m_points.resize(static_cast<size_t>(m_pointCount));
    }
    last = GrpInfo{};
    m_anchorValid = false;
}

BOOL CShape32scr::Create(CShape32scr** clone) {
    if (!clone) return 0;
    *clone = nullptr;
    CShape32scr* copy = new (std::nothrow) CShape32scr();
    if (!copy) return 0;
    try {
        copy->m_kind = m_kind;
        copy->m_bounds = m_bounds;
        copy->m_parts = m_parts;
        copy->m_partCount = m_partCount;
        copy->m_points = m_points;
        copy->m_pointCount = m_pointCount;
    } catch (const std::bad_alloc&) {
        delete copy;
        return 0;
    }
    // The clone gets its first reference only once it is complete; until then a failed copy can
    // simply be deleted. The cached anchor is not copied, so the clone computes its own.
    copy->AddRef();
    *clone = copy;
    return 1;
}

BOOL CShape32scr::GetLabelPoint(POINT* point) {
    if (!point) return 0;
    // This answer comes from the bounds and is not cached, which is why SetBounds can leave the
    // anchor flag alone.
    if (m_pointCount == 0) {
        *point = POINT{(m_bounds.left + m_bounds.right) / 2, (m_bounds.top + m_bounds.bottom) / 2};
        return 1;
    }
    if (m_pointCount == 1) {
        *point = m_points[0];
        return 1;
    }
    if (m_anchorValid) {
        *point = m_anchor;
        return 1;
    }
    POINT anchor{0, 0};
    if (m_kind == 1) {
        if (!ComputeLineAnchor(&anchor)) return 0;
    } else {
        ComputeRingAnchor(&anchor);
    }
    m_anchor = anchor;
    m_anchorValid = true;
    *point = anchor;
    return 1;
}

namespace {

// Towards zero, clamped to the int32 range.
LONG Truncate(double value) {
    // Only NaN differs from itself. It and values outside the range are caught first because
    // converting them to an integer is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(value);
}

double SegmentLength(POINT a, POINT b) {
    // Widened before subtracting, since two int32 coordinates can lie further apart than an int32
    // holds.
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Measures the parts first, then walks to half the total length. With parts of length 10 and 30
// the half is 20: the first part is passed, and the anchor lies 10 into the second.
BOOL CShape32scr::ComputeLineAnchor(POINT* point) const {
    std::vector<int64_t> lengths(static_cast<size_t>(m_partCount), 0);
    int64_t total = 0;
    for (int i = 0; i < m_partCount; ++i) {
        const GrpInfo& info = m_parts[static_cast<size_t>(i)];
        if (info.flag) continue;
        double length = 0;
        for (int j = 1; j < info.count; ++j)
            length += SegmentLength(m_points[static_cast<size_t>(info.start + j - 1)],
                                    m_points[static_cast<size_t>(info.start + j)]);
        lengths[static_cast<size_t>(i)] = static_cast<int64_t>(length);
        total += lengths[static_cast<size_t>(i)];
    }
    if (total == 0) return 0;
    int64_t half = total >> 1;
    int64_t before = 0;
    for (int i = 0; i < m_partCount; ++i) {
        int64_t partLength = lengths[static_cast<size_t>(i)];
        // Flagged parts and parts without length have 0 here and must be skipped, or the division
        // below would be by zero. The first test alone does not do it: with a total of 1 the half
        // is 0.
        if (before + partLength < half || partLength == 0) {
            before += partLength;
            continue;
        }
        const GrpInfo& info = m_parts[static_cast<size_t>(i)];
        // The distance along this part, as a fraction of its truncated
        // length applied to its exact one.
        double exact = 0;
        for (int j = 1; j < info.count; ++j)
            exact += SegmentLength(m_points[static_cast<size_t>(info.start + j - 1)],
                                   m_points[static_cast<size_t>(info.start + j)]);
        double target = static_cast<double>(half - before) / static_cast<double>(partLength) * exact;
        double walked = 0;
        for (int j = 1; j < info.count; ++j) {
            POINT a = m_points[static_cast<size_t>(info.start + j - 1)];
            POINT b = m_points[static_cast<size_t>(info.start + j)];
            double segment = SegmentLength(a, b);
            // Repeated points give a segment of length 0, which cannot be divided by.
            if (walked + segment >= target && segment > 0) {
                double t = (target - walked) / segment;
                point->x = Truncate(a.x + t * (static_cast<double>(b.x) - a.x));
                point->y = Truncate(a.y + t * (static_cast<double>(b.y) - a.y));
                return 1;
            }
            walked += segment;
        }
        *point = m_points[static_cast<size_t>(info.start + info.count - 1)];
        return 1;
    }
    return 0;
}

// Sums cross products of neighbouring points, so s is twice the signed area. A ring running the
// other way has a negative weight and is subtracted like a hole. For the square (0,0), (4,0),
// (4,4), (0,4), (0,0), s is 32 and cx is 192, so the centroid's x is 192 / 96 = 2.
void CShape32scr::ComputeRingAnchor(POINT* point) const {
    double sumX = 0;
    double sumY = 0;
    double sumWeight = 0;
    for (int i = 0; i < m_partCount; ++i) {
        const GrpInfo& info = m_parts[static_cast<size_t>(i)];
        if (info.flag) continue;
        double s = 0;
        double cx = 0;
        double cy = 0;
        for (int k = 0; k + 1 < info.count; ++k) {
            POINT a = m_points[static_cast<size_t>(info.start + k)];
            POINT b = m_points[static_cast<size_t>(info.start + k + 1)];
            double c = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            s += c;
            cx += (static_cast<double>(a.x) + b.x) * c;
            cy += (static_cast<double>(a.y) + b.y) * c;
        }
        // A ring with s of 0 gets centroid and weight 0 and so adds nothing to the sums.
        double centroidX = s != 0 ? cx / (3 * s) : 0;
        double centroidY = s != 0 ? cy / (3 * s) : 0;
        double weight = s / 2;
        sumX += centroidX * weight;
        sumY += centroidY * weight;
        sumWeight += weight;
    }
    if (sumWeight != 0) {
        sumX /= sumWeight;
        sumY /= sumWeight;
    }
    point->x = Truncate(sumX);
    point->y = Truncate(sumY);
}

}  // namespace korvel

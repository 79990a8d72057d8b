// One shape in 32-bit screen coordinates: parts of integer points, bounds,
// and a cached label anchor. The vector layer refills one per record, the
// labeler reads it and deferred drawing keeps clones of it.
//
// Kinds: 0 point, 1 line, 2 polygon, 3 multipoint, 8 ellipse item and
// 9 box item of the Map's drawing list, -1 after ResetParts.
//
// Counted like an internal interface (QueryInterface refuses, the last
// Release deletes a heap object); an object embedded in another or on the
// stack holds one reference of its own so that it is never deleted.
// Reads of a part at or beyond the part count, or of a flagged part, answer
// 0; an index outside the part table (negative, or past the entries grown so
// far) throws CInvalidArgException.
#ifndef KORVEL_DRAWING_SCREEN_CSHAPE32SCR_H
#define KORVEL_DRAWING_SCREEN_CSHAPE32SCR_H

#include <korvel/automation.h>

#include "platform/comrt/InternalObject.h"
#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <vector>

namespace korvel {

// One part of a screen shape. A flagged part is treated as absent.
struct GrpInfo {
    int32_t start = 0;
    int32_t count = 0;
    int32_t flag = 0;
};

class CShape32scr : public CInternalObject<IUnknown> {
public:
    CShape32scr();
    CShape32scr(const CShape32scr&) = delete;
    CShape32scr& operator=(const CShape32scr&) = delete;

    virtual int GetKind();
    virtual BOOL GetBounds(RECT* bounds);
    // The same as GetBounds.
    virtual BOOL GetScreenBounds(RECT* bounds);
    virtual int GetPartCount();
    // Where a label of the shape is anchored: the point of a one-point
    // shape, the middle of a line by length, the area-weighted centroid of
    // rings; the centre of the bounds when there are no points. 0 when a
    // line has no length.
    virtual BOOL GetLabelPoint(POINT* point);
    virtual BOOL GetPartPointCount(int part, int* count);
    virtual BOOL GetPoint(int part, int index, POINT* point);
    // The first `count` points of the part; 0 when it has fewer.
    virtual BOOL CopyPart(int part, POINT* points, int count);
    // Every point of every part, in order (GetPointCount of them).
    virtual const POINT* GetPoints();
    // `count` points of the part from `start`; 0 when the range leaves it.
    virtual BOOL CopyPartRange(int part, int start, POINT* points, int count);
    virtual int GetPointCount();
    // The point count of each part into `counts` (GetPartCount entries;
    // 0 for a flagged part).
    virtual BOOL GetPartCounts(int* counts);
    virtual ~CShape32scr();

    // Building.
    void SetKind(int kind) { m_kind = kind; }
    // No parts, no points, kind -1, empty bounds, no anchor.
    void ResetParts();
    // Opens the next part (empty) and answers its index.
    int BeginPart();
    // Appends the points to the buffer as the points of part `part`.
    BOOL SetPart(int part, const POINT* points, int count);
    void SetPartFlag(int part, int flag);
    void SetBounds(const RECT& bounds) { m_bounds = bounds; }
    // A new part: the closed five-point ring of the rectangle.
    BOOL AddRectPart(const RECT& rect);
    void RemoveLastPart();
    // A copy with its own points and parts, handed out with one reference;
    // 0 when memory runs out.
    BOOL Create(CShape32scr** clone);

private:
    const GrpInfo* ReadablePart(int part) const;
    BOOL ComputeLineAnchor(POINT* point) const;
    void ComputeRingAnchor(POINT* point) const;

    int32_t m_kind = -1;
    RECT m_bounds{0, 0, 0, 0};
    std::vector<GrpInfo> m_parts;
    int32_t m_partCount = 0;
    std::vector<POINT> m_points;
    int32_t m_pointCount = 0;
    POINT m_anchor{0, 0};
    bool m_anchorValid = false;
};

}  // namespace korvel

#endif

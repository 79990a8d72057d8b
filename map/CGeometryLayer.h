// The queue of drawing items a host adds through the Map's Draw* members.
// Every render draws it in two passes (items in map units before the
// callouts, items in pixels after them) and then empties it.
#ifndef KORVEL_MAP_CGEOMETRYLAYER_H
#define KORVEL_MAP_CGEOMETRYLAYER_H

#include "geometry/DRect.h"

#include <cstddef>

namespace korvel {

struct SLayerDrawContext;

class CGeometryLayer {
public:
    // Pass 0: items in map units; pass 1: items in pixels.
    void Draw(SLayerDrawContext* context, int pass);
    // Removes every item; the extent stays.
    void Empty() { m_count = 0; }
    // Forgets the extent of the items queued so far.
    void ResetExtent() { m_extent.SetEmpty(); }
    [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
    // The union of the extents of every item ever queued in map units.
    [[nodiscard]] const DRect& GetExtent() const { return m_extent; }

private:
    DRect m_extent;
    size_t m_count = 0;
};

}  // namespace korvel

#endif

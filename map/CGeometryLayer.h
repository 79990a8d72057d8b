// The queue of drawing items a host adds through the Map's Draw* members.
// Every render draws it in two passes (items in map units before the
// callouts, items in pixels after them) and then empties it.
#ifndef KORVEL_MAP_CGEOMETRYLAYER_H
#define KORVEL_MAP_CGEOMETRYLAYER_H

#include "geometry/DRect.h"
#include "map/CGeomertyObject.h"

#include <vector>

namespace korvel {

struct SLayerDrawContext;

class CGeometryLayer {
public:
    // Appends the item. Shapes of items in map units (kinds 0, 1 and 2)
    // grow the extent. Throws std::bad_alloc.
    void Add(CGeomertyObject item);
    // Pass 0: items in map units, skipped when their extent does not meet
    // the context's draw extent. Pass 1: items in pixels, skipped when
    // their extent, taken as pixels, does not meet the device rectangle.
    // Edges count as meeting, so zero-size items (texts, objects placed
    // at a pixel) on or inside the device are drawn. Never throws.
    void Draw(SLayerDrawContext* context, int pass);
    // Removes every item; the extent stays.
    void Empty() { m_items.clear(); }
    // Forgets the extent of the items queued so far.
    void ResetExtent() { m_extent.SetEmpty(); }
    [[nodiscard]] bool IsEmpty() const { return m_items.empty(); }
    [[nodiscard]] size_t GetCount() const { return m_items.size(); }
    // The union of the extents of every item queued in map units since the
    // Map was made or its extent reset.
    [[nodiscard]] const DRect& GetExtent() const { return m_extent; }

private:
    DRect m_extent;
    std::vector<CGeomertyObject> m_items;
};

}  // namespace korvel

#endif

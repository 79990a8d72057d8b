// Shapes whose drawer needs more than one pass (road casings, centre
// lines), kept with their drawer and drawn again after the whole layer:
// every shape in pass 2, then, when some drawer has three passes, in
// pass 3. So every casing of a layer lies under every inner line.
#ifndef KORVEL_DRAWING_SCREEN_CSCREENSHAPES_H
#define KORVEL_DRAWING_SCREEN_CSCREENSHAPES_H

#include "platform/gdil/Gdi.h"

#include <vector>

namespace korvel {

class CDrawDC;
class CShape32scr;
struct IDrawer;

// One queued shape: the drawer and a clone of the screen shape, each
// holding one reference.
struct SShapeDrw {
    IDrawer* drawer = nullptr;
    CShape32scr* shape = nullptr;
};

class CScreenShapes {
public:
    CScreenShapes() = default;
    ~CScreenShapes();
    CScreenShapes(const CScreenShapes&) = delete;
    CScreenShapes& operator=(const CScreenShapes&) = delete;

    // Queues a clone of the shape with the drawer; 0 when the shape cannot
    // be cloned (nothing queued).
    BOOL Add(CShape32scr* shape, IDrawer* drawer);
    // Replays the queue in pass 2 and, when needed, pass 3, attaching each
    // drawer for its run of entries; the surface is left at pass 1.
    void Draw(CDrawDC* dc);
    // Releases every entry.
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    void DrawPass(CDrawDC* dc, int pass);

    std::vector<SShapeDrw> m_entries;
    bool m_threePasses = false;
};

}  // namespace korvel

#endif

// Attaching a drawing object to a surface for a run of drawing: attach
// creates and selects what it needs, detach restores the surface and frees
// it. Drawers and fonts offer it beside their main interface.
#ifndef KORVEL_DRAWING_IDCINIT_H
#define KORVEL_DRAWING_IDCINIT_H

#include "platform/gdil/Gdi.h"

namespace korvel {

class CDrawDC;

class IDCInit {
public:
    // 1 when the object is ready to draw on the surface.
    virtual BOOL Attach(CDrawDC* dc) = 0;
    virtual BOOL Detach(CDrawDC* dc) = 0;

protected:
    ~IDCInit() = default;
};

}  // namespace korvel

#endif

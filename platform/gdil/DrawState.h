// One look-up for a surface that draws over a device context's pixels by
// its own means and follows what the context has selected, where it maps
// and where it clips: cheaper than asking for each in turn before every
// figure.
#ifndef KORVEL_PLATFORM_GDIL_DRAWSTATE_H
#define KORVEL_PLATFORM_GDIL_DRAWSTATE_H

#include "platform/gdil/Gdi.h"

namespace korvel::gdil {

struct DrawState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    POINT viewportOrigin{0, 0};
    bool hasClip = false;
    RECT clip{0, 0, 0, 0};  // device coordinates, when there is a clip
};

// False (and the state untouched) for a handle that is no device context.
bool GetDrawState(HDC hdc, DrawState* state);

}  // namespace korvel::gdil

#endif

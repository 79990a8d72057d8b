// The callouts of a Map as the render's callout pass reads them: the
// Callouts object's internal list (handed out by its QueryInterface for
// IID_ICalloutList, sharing its reference count), and the pass itself.
#ifndef KORVEL_LABELS_ICALLOUTLIST_H
#define KORVEL_LABELS_ICALLOUTLIST_H

#include <korvel/automation.h>

#include "platform/gdil/Gdi.h"

namespace korvel {

class CDrawDC;
class IScaler;
struct DRect;
struct SCalloutInfo;

// {B8FC7EE0-04D8-11D5-A1D8-A24A72E90850}
inline constexpr IID IID_ICalloutList = {0xB8FC7EE0, 0x04D8, 0x11D5, {0xA1, 0xD8, 0xA2, 0x4A, 0x72, 0xE9, 0x08, 0x50}};

struct ICalloutList : IUnknown {
    virtual int32_t GetCount() = 0;
    // 0 for an index at or past the count. Otherwise *info points at the
    // callout's own record (valid while the list holds the callout); with
    // refreshFont set, the record's font is taken anew from the callout's
    // Font object. The pass writes the drawn rectangle into the record.
    virtual int32_t GetItem(int32_t index, SCalloutInfo** info, int32_t refreshFont) = 0;
};

// Places every callout of the list whose anchor lies in `worldExtent` so
// that balloons avoid one another and every anchor, and draws them on the
// surface; `scaler` turns anchors into pixels of `device`. Each callout's
// visible flag and drawn rectangle are written back. Once per render, after
// the layers' labels. Never throws.
void PlaceAndDrawCallouts(CDrawDC* surface, const RECT& device, const DRect& worldExtent, IScaler* scaler,
                          ICalloutList* callouts);

}  // namespace korvel

#endif

// What the label solver reads from the label layer it opens (the labeler's
// open layer, a vector layer, the callout list) and from the request it
// places (the labeler's current request, a CLabelObject). The slot order is
// part of the contract.
#ifndef KORVEL_LABELS_CLABELLAYERI_H
#define KORVEL_LABELS_CLABELLAYERI_H

#include "platform/gdil/Gdi.h"

namespace korvel {

class CShape32scr;

struct CLabelLayerI {
    // 0 point, 1 line, 2 polygon, 3 multipoint.
    virtual int GetShapeKind() = 0;
    virtual void GetLayerId(int* id) = 0;
    virtual int GetBatchSize() = 0;
    // Pixels kept free around every label.
    virtual int GetGap() = 0;

protected:
    ~CLabelLayerI() = default;
};

struct CLabelObjectI {
    // The index the request's record gets in the layer's label array.
    virtual void GetId(int* id) = 0;
    // The screen shape with one added reference for the caller; 0 (and
    // null) when there is none.
    virtual BOOL GetShape(CShape32scr** shape) = 0;
    // Short lines labelled (lines), or the polygon fallback styles.
    virtual int GetStyleFlag() = 0;
    // The text box in pixels.
    virtual void GetSize(SIZE* size) = 0;
    // Offsets of the text from the anchor, in pixels.
    virtual void GetMarkerSize(POINT* offset) = 0;
    virtual int GetHorizontal() = 0;
    // How many point positions to try; -1, negative values and values
    // above 8 mean all 8.
    virtual int GetMaxCandidates() = 0;

protected:
    ~CLabelObjectI() = default;
};

}  // namespace korvel

#endif

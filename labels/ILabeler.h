// The labeler one render owns: layers open a label layer on it, hand it one
// request per feature (screen shape, text, box size, font, marker size,
// optional shield) and close the layer, receiving the placed labels as a
// label array that they draw later. Obstacles and labels of earlier layers
// stay for the whole render, so later layers avoid them.
//
// Operations answering BOOL give 1 for success and 0 for refusal. The slot
// order is part of the contract.
#ifndef KORVEL_LABELS_ILABELER_H
#define KORVEL_LABELS_ILABELER_H

#include <korvel/automation.h>

#include "platform/gdil/Gdi.h"

#include <memory>

namespace korvel {

class CDrawDC;
class CShape32scr;
struct IDrawer;
struct ITrueFontOut;
struct SLABEL;

// The labels of one label layer, with position, angle and visibility.
// Internal: QueryInterface refuses; the last Release deletes.
struct ILabelArray : IUnknown {
    virtual void Draw(CDrawDC* surface) = 0;
    virtual int GetCount() = 0;
    // Throws for an index outside 0 to count - 1.
    virtual SLABEL* GetAt(int index) = 0;
};

struct ILabeler {
    // Once per labeler: the screen rectangle and the block size of the
    // result tables (the Map passes 512). A second call answers 0.
    virtual BOOL Init(const RECT& screen, int blockSize) = 0;
    virtual void SetAllowDuplicates(int allow) = 0;
    virtual void SetAvoidMarkers(int avoid) = 0;
    virtual void SetLabelStyle(int style) = 0;
    virtual void AddObstacle(const RECT* obstacle) = 0;
    virtual BOOL BeginLayer(int shapeKind, int gap, int batchSize) = 0;
    // Offsets of the next requests from their anchors.
    virtual void SetMarkerSize(const POINT* offset) = 0;
    // Only 0 and 1 are taken.
    virtual void SetHorizontal(int horizontal) = 0;
    virtual BOOL AddLabel(CShape32scr* shape, const char16_t* text, const SIZE* box, ITrueFontOut* font,
                          int symbolWidth, int symbolHeight, IDrawer* shield) = 0;
    // Polygon layers: a label centred on a given point.
    virtual BOOL AddLabelAtPoint(const POINT* point, const char16_t* text, const SIZE* box, ITrueFontOut* font,
                                 int unused1, int unused2, IDrawer* shield) = 0;
    // Hands the layer's placed labels to the caller (one reference).
    virtual BOOL EndLayer(ILabelArray** labels) = 0;
    virtual ~ILabeler() = default;
};

// A new labeler for one render; null when labels cannot be placed, in which
// case layers draw without handing labels over.
std::unique_ptr<ILabeler> CreateLabeler();

}  // namespace korvel

#endif

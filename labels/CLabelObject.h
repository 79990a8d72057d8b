// A label request standing on its own (a polygon label at a given point,
// the second try of a polygon fallback, a callout, a private placement):
// its own size, offsets and flags and an embedded screen shape. It can
// live on the stack: the embedded shape holds one reference of its own and
// is never deleted through it.
#ifndef KORVEL_LABELS_CLABELOBJECT_H
#define KORVEL_LABELS_CLABELOBJECT_H

#include "drawing/screen/CShape32scr.h"
#include "labels/CLabelLayerI.h"

namespace korvel {

class CLabelObject final : public CLabelObjectI {
public:
    CLabelObject() { m_shape.AddRef(); }
    CLabelObject(const CLabelObject&) = delete;
    CLabelObject& operator=(const CLabelObject&) = delete;

    void GetId(int* id) override { *id = m_id; }
    // The embedded shape (one added reference); answers its part count.
    BOOL GetShape(CShape32scr** shape) override;
    int GetStyleFlag() override { return m_styleFlag; }
    void GetSize(SIZE* size) override { *size = m_size; }
    void GetMarkerSize(POINT* offset) override { *offset = m_marker; }
    int GetHorizontal() override { return m_horizontal; }
    int GetMaxCandidates() override { return m_maxCandidates; }

    CShape32scr& Shape() { return m_shape; }
    void SetId(int id) { m_id = id; }
    void SetSize(SIZE size) { m_size = size; }
    void SetMarkerSize(POINT offset) { m_marker = offset; }
    void SetStyleFlag(int flag) { m_styleFlag = flag; }
    void SetHorizontal(int horizontal) { m_horizontal = horizontal; }
    void SetMaxCandidates(int maximum) { m_maxCandidates = maximum; }
    // Makes the shape a polygon of one ring: the closed rectangle.
    BOOL SetRectShape(const RECT& rect);
    // Makes the shape one point.
    BOOL SetPointShape(POINT point);

private:
    CShape32scr m_shape;
    int m_id = 0;
    SIZE m_size{0, 0};
    POINT m_marker{0, 0};
    int m_styleFlag = 1;
    int m_horizontal = 1;
    int m_maxCandidates = -1;
};

}  // namespace korvel

#endif

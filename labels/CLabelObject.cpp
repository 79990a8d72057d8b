/*
 * Fills the embedded screen shape with one rectangle or one point, clearing earlier parts so that
 * an object can be reused, and lends that shape to callers.
 */
#include "labels/CLabelObject.h"

#include "geometry/IShape.h"

namespace korvel {

BOOL CLabelObject::GetShape(CShape32scr** shape) {
    if (!shape) return 0;
    // The reference is added even when the shape has no parts and the answer is 0.
    m_shape.AddRef();
    *shape = &m_shape;
    return m_shape.GetPartCount();
}

BOOL CLabelObject::SetRectShape(const RECT& rect) {
    m_shape.ResetParts();
    m_shape.SetKind(ShapeKind::Polygon);
    m_shape.SetBounds(rect);
    return m_shape.AddRectPart(rect);
}

BOOL CLabelObject::SetPointShape(POINT point) {
    m_shape.ResetParts();
    m_shape.SetKind(ShapeKind::Point);
    m_shape.SetBounds(RECT{point.x, point.y, point.x, point.y});
    return m_shape.SetPart(m_shape.BeginPart(), &point, 1);
}

}  // namespace korvel

#include "datasources/FiniteShape.h"

#include "geometry/FiniteRect.h"

namespace korvel {

int FiniteBounds(IShape* shape, DRect* bounds) {
    DRect box;
    if (!shape || !bounds || !shape->GetExtent(&box) || !IsFiniteRect(box)) return 0;
    *bounds = box;
    return 1;
}

}  // namespace korvel

// Whole shapes as search regions, and the regions of the layer searches'
// automation arguments.
#ifndef KORVEL_DATASOURCES_REGIONS_CREATESHAPESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CREATESHAPESEARCHREGION_H

#include <korvel/automation.h>

#include "datasources/ISearchRegion.h"
#include "geometry/objects/ShapeObjectServices.h"

namespace korvel {

// Lines become a region of polylines, polygons a region of rings with
// holes, points and multipoints a point set bounded by the shape's extent.
// Other kinds (the null shape, 9) have no region: the answer is 1 and
// `region` stays null, so a search on them has no spatial condition.
// Answers 0 when a part cannot be read or has no points, or memory runs out.
// A region comes with one reference.
int CreateShapeSearchRegion(IShape* shape, ISearchRegion** region);

// The search-region members of the shape objects' services (Contains and
// Intersects of the points and Shape objects), over CreateShapeSearchRegion.
ShapeObjectServices ShapeRegionServices();

// The region of a shape object (any automation object handing out IShape):
// E_INVALIDARG for null or an object without a shape, E_OUTOFMEMORY when
// the region cannot be built, else S_OK (with no region for a shape without
// geometry).
HRESULT ShapeArgToSearch(IDispatch* shapeObject, ISearchRegion** region);

// The region of the shape's buffer at `distance` (18 segments per quarter
// circle): E_INVALIDARG for no shape, or for a distance or shape
// coordinates GEOS cannot take (GeosAcceptsDistance, GeosAcceptsShape),
// E_OUTOFMEMORY when the buffer or its
// region fails, else S_OK.
HRESULT BufferSearchShape(IDispatch* shapeObject, double distance, ISearchRegion** region);

// A point-in-polygon region whose test point is a Point's X and Y, a
// MyRectangle's Left and Top, or a shape's first point (tried in that
// order): E_INVALIDARG when the object is none of these or the shape has no
// point, E_OUTOFMEMORY on an exception, else S_OK.
HRESULT BuildSearchRegion(IDispatch* object, ISearchRegion** region);

}  // namespace korvel

#endif

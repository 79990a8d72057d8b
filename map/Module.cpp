#include "map/Module.h"

#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/objects/ShapeObjectServices.h"
#include "labels/ComputeLabelPoint.h"

namespace korvel {

namespace {

int LabelPointOf(IShape* shape, CPointFloat64* point) { return ComputeLabelPoint(shape, point) ? 1 : 0; }

}  // namespace

// The points and Shape objects live in geometry, below the search regions
// and the labeler; they reach them through what is registered here.
CKorvelApp::CKorvelApp() {
    ShapeObjectServices services = ShapeRegionServices();
    services.labelPoint = &LabelPointOf;
    RegisterShapeObjectServices(services);
}

CKorvelApp::~CKorvelApp() = default;

namespace {
CKorvelModule gModule;
}  // namespace

CKorvelModule& Module() { return gModule; }

}  // namespace korvel

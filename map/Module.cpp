#include "map/Module.h"

#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/objects/ShapeObjectServices.h"
#include "labels/ComputeLabelPoint.h"

namespace korvel {

namespace {

int BuildShapeRegion(IShape* shape, IUnknown** region) {
    ISearchRegion* built = nullptr;
    if (!CreateShapeSearchRegion(shape, &built)) return 0;
    *region = built;
    return 1;
}

int TestShapeRegion(IUnknown* region, IShape* tested, ShapeRelation relation) {
    auto* searchRegion = static_cast<ISearchRegion*>(region);
    return relation == ShapeRelation::Contains ? searchRegion->ContainsShape(tested)
                                               : searchRegion->IntersectsShape(tested);
}

int LabelPointOf(IShape* shape, CPointFloat64* point) { return ComputeLabelPoint(shape, point) ? 1 : 0; }

}  // namespace

// The points and Shape objects live in geometry, below the search regions
// and the labeler; they reach them through what is registered here.
CKorvelApp::CKorvelApp() {
    ShapeObjectServices services;
    services.buildRegion = &BuildShapeRegion;
    services.testRegion = &TestShapeRegion;
    services.labelPoint = &LabelPointOf;
    RegisterShapeObjectServices(services);
}

CKorvelApp::~CKorvelApp() = default;

namespace {
CKorvelModule gModule;
}  // namespace

CKorvelModule& Module() { return gModule; }

}  // namespace korvel

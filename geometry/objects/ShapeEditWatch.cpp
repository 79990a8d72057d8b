#include "geometry/objects/ShapeEditWatch.h"

#include "geometry/objects/CCShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/CPointsObj.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

namespace {

// The object behind `object`'s interface when it is one of ours: a host's
// own implementation of the interface is not.
template <class Object, class Interface>
Object* OwnObject(IUnknown* object, const IID& iid) {
    ComPtr<Interface> typed;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(typed.put()))) || !typed) return nullptr;
    return dynamic_cast<Object*>(typed.get());
}

}  // namespace

void WatchShapeObject(IUnknown* object) {
    if (!object) return;
    if (auto* shape = OwnObject<CCShape, ICShape>(object, IID_ICShape)) shape->WatchEdits();
    if (auto* point = OwnObject<CPointObj, IPoint>(object, IID_IPoint)) point->WatchEdits();
    if (auto* rect = OwnObject<CMyRectangleObj, IRectangle>(object, IID_IRectangle)) rect->WatchEdits();
    if (auto* points = OwnObject<CPointsObj, IPoints>(object, IID_IPoints)) points->WatchEdits();
}

}  // namespace korvel

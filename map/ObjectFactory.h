// Objects of the library's own classes for the Map's results (points,
// rectangles, the callout collection), made through the factory's table so
// the Map depends only on their dispatch interfaces.
#ifndef KORVEL_MAP_OBJECTFACTORY_H
#define KORVEL_MAP_OBJECTFACTORY_H

#include <korvel/korvel.h>

#include "platform/comrt/ComPtr.h"

namespace korvel {

// A new object of the class with one reference for the caller; null when
// the class is not in the table or memory ran out.
ComPtr<IDispatch> CreateClassObject(const CLSID& clsid);

// The object's interface `iid`; throws CMemoryException when the object
// cannot be made.
template <class T>
ComPtr<T> CreateClassObjectAs(const CLSID& clsid, const IID& iid);

}  // namespace korvel

#include "geometry/common/Exceptions.h"

namespace korvel {

template <class T>
ComPtr<T> CreateClassObjectAs(const CLSID& clsid, const IID& iid) {
    ComPtr<T> object = CreateClassObject(clsid).template query<T>(iid);
    if (!object) throw CMemoryException();
    return object;
}

}  // namespace korvel

#endif

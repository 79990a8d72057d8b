/*
 * Scans the class table for a matching CLSID and adopts the created object's reference without
 * adding another.
 */
#include "map/ObjectFactory.h"

#include "map/ClassTable.h"

namespace korvel {

ComPtr<IDispatch> CreateClassObject(const CLSID& clsid) {
    for (const ClassFactoryEntry& entry : ClassFactoryTable()) {
        if (*entry.clsid == clsid) return ComPtr<IDispatch>::Adopt(entry.create());
    }
    return nullptr;
}

}  // namespace korvel

// Drawing objects and the table that hands out their handles.
//
// A handle is a number, never an address: the table maps it to a shared
// object, so a deleted or foreign handle is simply not found. Device
// contexts hold shared references to what is selected into them, which keeps
// an object drawable after its handle was deleted while selected.
#ifndef KORVEL_PLATFORM_GDIL_GDIOBJECT_H
#define KORVEL_PLATFORM_GDIL_GDIOBJECT_H

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <memory>

namespace korvel::gdil {

enum class ObjectKind { Pen, Brush, Bitmap, Region, Palette, Font, Dc };

class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    ObjectKind Kind() const { return kind_; }
    // The handle the table gave the object, 0 before it was registered.
    uintptr_t Handle() const { return handle_; }
    bool IsStock() const { return stock_; }
    // What GetObjectType answers.
    virtual DWORD ObjectType() const = 0;
    // GetObjectW: the bytes needed when buffer is null, else the bytes
    // written (0 when size is too small).
    virtual int Describe(int size, void* buffer) const { return 0; }

private:
    friend class HandleTable;
    ObjectKind kind_;
    uintptr_t handle_ = 0;
    bool stock_ = false;
};

using ObjectRef = std::shared_ptr<GdiObject>;

class HandleTable {
public:
    // Registers the object and returns its new handle.
    static uintptr_t Add(const ObjectRef& object);
    // Registers an object that DeleteObject leaves alone.
    static uintptr_t AddStock(const ObjectRef& object);
    // The object behind a handle, or null.
    static ObjectRef Find(const void* handle);
    // Unregisters a handle; answers the object (null when unknown or stock).
    static ObjectRef Remove(const void* handle);

    template <class T>
    static std::shared_ptr<T> FindAs(const void* handle, ObjectKind kind) {
        ObjectRef object = Find(handle);
        if (!object || object->Kind() != kind) return nullptr;
        return std::static_pointer_cast<T>(object);
    }

private:
    static uintptr_t Insert(const ObjectRef& object, bool stock);
};

// The handle of a registered object, typed for the caller.
template <class H>
H ToHandle(const ObjectRef& object) {
    return object ? reinterpret_cast<H>(object->Handle()) : nullptr;
}

// Registers a new object and answers its handle.
template <class H, class T>
H Register(std::shared_ptr<T> object) {
    return reinterpret_cast<H>(HandleTable::Add(object));
}

}  // namespace korvel::gdil

#endif

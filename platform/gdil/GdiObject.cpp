#include "platform/gdil/GdiObject.h"

#include <mutex>
#include <unordered_map>

namespace korvel::gdil {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, ObjectRef> objects;
    // Handles are never reused, so a stale handle cannot reach a newer
    // object. Steps of 16 keep them looking like aligned pointers.
    uintptr_t next = 0x10000;
};

Table& TheTable() {
    // Never destroyed: objects may still be released by other statics at
    // exit, after this table would be gone.
    static Table* table = new Table;
    return *table;
}

}  // namespace

uintptr_t HandleTable::Insert(const ObjectRef& object, bool stock) {
    if (!object) return 0;
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    uintptr_t handle = table.next;
    table.next += 16;
    object->handle_ = handle;
    object->stock_ = stock;
    table.objects.emplace(handle, object);
    return handle;
}

uintptr_t HandleTable::Add(const ObjectRef& object) { return Insert(object, false); }

uintptr_t HandleTable::AddStock(const ObjectRef& object) { return Insert(object, true); }

ObjectRef HandleTable::Find(const void* handle) {
    if (!handle) return nullptr;
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

ObjectRef HandleTable::Remove(const void* handle) {
    if (!handle) return nullptr;
    Table& table = TheTable();
    ObjectRef removed;
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.objects.end() || it->second->IsStock()) return nullptr;
        removed = std::move(it->second);
        table.objects.erase(it);
    }
    // The caller may drop the last reference; that runs destructors which
    // may themselves release objects, so it must happen outside the lock.
    return removed;
}

}  // namespace korvel::gdil

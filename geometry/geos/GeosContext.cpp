#include "geometry/geos/GeosContext.h"

#include "geometry/common/Exceptions.h"


namespace korvel {

namespace {

// GEOS formats its notices and errors and hands them here; the library has
// no log, so they go nowhere.
void DiscardMessage(const char*, void*) {}

class ThreadContext {
public:
    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    ~ThreadContext() {
        if (handle_) GEOS_finish_r(handle_);
    }

    GEOSContextHandle_t Get() {
        if (!handle_) {
            handle_ = GEOS_init_r();
            if (!handle_) throw CMemoryException();
            GEOSContext_setNoticeMessageHandler_r(handle_, &DiscardMessage, nullptr);
            GEOSContext_setErrorMessageHandler_r(handle_, &DiscardMessage, nullptr);
        }
        return handle_;
    }

private:
    GEOSContextHandle_t handle_ = nullptr;
};

thread_local ThreadContext tContext;

}  // namespace

GEOSContextHandle_t GeosHandle() { return tContext.Get(); }

void InitGeos() {}
void FinishGeos() {}

void GeosGeometryDeleter::operator()(GEOSGeometry* geometry) const {
    if (geometry) GEOSGeom_destroy_r(GeosHandle(), geometry);
}

void GeosBufferDeleter::operator()(void* buffer) const {
    if (buffer) GEOSFree_r(GeosHandle(), buffer);
}

}  // namespace korvel

#include "geometry/geos/GeosContext.h"

#include "geometry/common/Exceptions.h"

namespace korvel {

namespace {

thread_local std::string tLastError;

// GEOS formats its notices and errors and hands them here; the library has
// no log, so notices go nowhere and an error is kept for its caller.
void DiscardMessage(const char*, void*) {}

void KeepError(const char* message, void*) {
    try {
        tLastError = message ? message : "";
    } catch (...) {
        tLastError.clear();
    }
}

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
            GEOSContext_setErrorMessageHandler_r(handle_, &KeepError, nullptr);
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

const std::string& LastGeosError() { return tLastError; }
void ClearGeosError() { tLastError.clear(); }

void GeosGeometryDeleter::operator()(GEOSGeometry* geometry) const {
    if (geometry) GEOSGeom_destroy_r(GeosHandle(), geometry);
}

void GeosBufferDeleter::operator()(void* buffer) const {
    if (buffer) GEOSFree_r(GeosHandle(), buffer);
}

}  // namespace korvel

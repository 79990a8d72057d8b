// The one place the library talks to GEOS: a GEOS context per thread, and
// owning handles for what GEOS hands out.
//
// GEOS contexts are not thread-safe, and hosts call from several threads, so
// each thread gets its own context on first use; it is finished when the
// thread ends. Notices are dropped; the last error message of each thread
// is kept so that a failed operation can say why (the library logs nothing).
#ifndef KORVEL_GEOMETRY_GEOS_GEOSCONTEXT_H
#define KORVEL_GEOMETRY_GEOS_GEOSCONTEXT_H

#include <geos_c.h>

#include <memory>
#include <string>

namespace korvel {

// The calling thread's context, created on first use. Never null: a context
// that cannot be created raises CMemoryException.
GEOSContextHandle_t GeosHandle();

// The module start and stop hooks. Contexts are per thread and made on
// demand, so there is nothing to do here; they stay for the module's
// start-up and shut-down sequence.
void InitGeos();
void FinishGeos();

// The last error GEOS reported on the calling thread since
// ClearGeosError, or the empty text.
const std::string& LastGeosError();
void ClearGeosError();

struct GeosGeometryDeleter {
    void operator()(GEOSGeometry* geometry) const;
};
// A geometry owned by the calling thread's context.
using GeosGeometry = std::unique_ptr<GEOSGeometry, GeosGeometryDeleter>;

struct GeosBufferDeleter {
    void operator()(void* buffer) const;
};
// Memory GEOS allocated (WKB and WKT output), freed with GEOSFree_r.
template <class T>
using GeosBuffer = std::unique_ptr<T, GeosBufferDeleter>;

}  // namespace korvel

#endif

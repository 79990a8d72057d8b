// Owning handles for PROJ contexts and objects. PROJ is reached from
// geometry/coordsys only.
#ifndef KORVEL_GEOMETRY_COORDSYS_PROJHANDLES_H
#define KORVEL_GEOMETRY_COORDSYS_PROJHANDLES_H

#include <proj.h>

#include <memory>

namespace korvel {

struct ProjContextDeleter {
    void operator()(PJ_CONTEXT* ctx) const { proj_context_destroy(ctx); }
};
struct ProjObjectDeleter {
    void operator()(PJ* pj) const { proj_destroy(pj); }
};

using ProjContextPtr = std::unique_ptr<PJ_CONTEXT, ProjContextDeleter>;
// Destroy every object before the context it was made in.
using ProjObjectPtr = std::unique_ptr<PJ, ProjObjectDeleter>;

// A context that logs nothing: PROJ would otherwise write its errors to
// standard error. Null when PROJ cannot make one.
inline ProjContextPtr MakeQuietProjContext() {
    ProjContextPtr ctx(proj_context_create());
    if (ctx) proj_log_level(ctx.get(), PJ_LOG_NONE);
    return ctx;
}

}  // namespace korvel

#endif

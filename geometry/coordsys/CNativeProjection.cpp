#include "geometry/coordsys/CNativeProjection.h"

#include <cmath>
#include <new>

namespace korvel {

namespace {

// A handful of sources per target covers a map's layers; past that the
// cache starts again rather than grow without bound.
constexpr size_t kMaximumCachedOperations = 16;

ProjObjectPtr MakeCrs(PJ_CONTEXT* ctx, const std::string& definition) {
    const std::string text = definition + (definition.empty() || definition.back() == ' ' ? "" : " ") + "+type=crs";
    ProjObjectPtr crs(proj_create(ctx, text.c_str()));
    if (crs && !proj_is_crs(crs.get())) crs.reset();
    return crs;
}

// Errors in this range concern single coordinates (outside the
// projection's domain, no convergence, ...): those points come back as
// HUGE_VAL and the others are good. Anything else fails the whole call.
bool IsPointError(int err) { return err >= PROJ_ERR_COORD_TRANSFM && err < PROJ_ERR_OTHER; }

}  // namespace

CNativeProjection::~CNativeProjection() { Free(); }

int CNativeProjection::Make(const std::string& definition) {
    Free();
    if (!ctx_) ctx_ = MakeQuietProjContext();
    if (!ctx_) return 0;
    ProjObjectPtr crs = MakeCrs(ctx_.get(), definition);
    if (!crs) return 0;
    crs_ = std::move(crs);
    definition_ = definition;
    return 1;
}

void CNativeProjection::Free() {
    operations_.clear();
    crs_.reset();
    definition_.clear();
}

PJ* CNativeProjection::OperationFrom(const std::string& sourceDefinition) {
    for (const SCachedOperation& cached : operations_)
        if (cached.sourceDefinition == sourceDefinition) return cached.operation.get();
    // The source is made again in this context: PROJ objects and contexts
    // must not be shared.
    ProjObjectPtr source = MakeCrs(ctx_.get(), sourceDefinition);
    if (!source) return nullptr;
    ProjObjectPtr op(proj_create_crs_to_crs_from_pj(ctx_.get(), source.get(), crs_.get(), nullptr, nullptr));
    if (!op) return nullptr;
    if (operations_.size() >= kMaximumCachedOperations) operations_.clear();
    operations_.push_back({sourceDefinition, std::move(op)});
    return operations_.back().operation.get();
}

int CNativeProjection::Transform(const CNativeProjection& source, CPointFloat64* points, int n) {
    if (!crs_ || !source.crs_) return 0;
    if (n <= 0) return 1;
    if (source.definition_ == definition_) return 1;
    PJ* op = OperationFrom(source.definition_);
    if (!op) return 0;
    const size_t count = static_cast<size_t>(n);
    try {
        if (xs_.size() < count) {
            xs_.resize(count);
            ys_.resize(count);
        }
    } catch (const std::bad_alloc&) {
        ReleaseBuffers();
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        xs_[i] = points[i].x;
        ys_[i] = points[i].y;
    }
    proj_errno_reset(op);
    proj_trans_generic(op, PJ_FWD, xs_.data(), sizeof(double), count, ys_.data(), sizeof(double), count, nullptr, 0, 0,
                       nullptr, 0, 0);
    const int err = proj_errno(op);
    if (err != 0 && !IsPointError(err)) return 0;
    for (size_t i = 0; i < count; ++i) {
        // Never a silent wrong number: whatever PROJ could not compute is
        // HUGE_VAL in both coordinates.
        if (std::isfinite(xs_[i]) && std::isfinite(ys_[i]))
            points[i] = {xs_[i], ys_[i]};
        else
            points[i] = {HUGE_VAL, HUGE_VAL};
    }
    return 1;
}

void CNativeProjection::ReleaseBuffers() {
    std::vector<double>().swap(xs_);
    std::vector<double>().swap(ys_);
}

}  // namespace korvel

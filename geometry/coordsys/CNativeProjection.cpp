#include "geometry/coordsys/CNativeProjection.h"

#include <cmath>
#include <new>
#include <string_view>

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

// Geographic WGS 84 as this library writes it.
constexpr const char* kWgs84Definition = "+proj=longlat +ellps=WGS84 +datum=WGS84 +pm=greenwich +no_defs ";

bool IsMercator(const std::string& definition) { return definition.starts_with("+proj=merc "); }

// The parameters of a definition that say where its coordinates lie on
// the earth (figure, datum, prime meridian), in the order written.
std::string GeodeticPart(const std::string& definition) {
    static constexpr std::string_view kKeys[] = {"+ellps=", "+a=", "+b=", "+datum=", "+towgs84=", "+pm="};
    std::string part;
    size_t at = 0;
    while (at < definition.size()) {
        size_t end = definition.find(' ', at);
        if (end == std::string::npos) end = definition.size();
        const std::string_view token(definition.data() + at, end - at);
        for (std::string_view key : kKeys)
            if (token.starts_with(key)) part.append(token).push_back(' ');
        at = end + 1;
    }
    return part;
}

// Transforms n points with one operation; 0 when PROJ fails as a whole.
int TransformWith(PJ* op, double* xs, double* ys, size_t n) {
    proj_errno_reset(op);
    proj_trans_generic(op, PJ_FWD, xs, sizeof(double), n, ys, sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
    const int err = proj_errno(op);
    return err == 0 || IsPointError(err) ? 1 : 0;
}

}  // namespace

CNativeProjection::~CNativeProjection() = default;

int CNativeProjection::Make(const std::string& definition) {
    std::lock_guard lock(mutex_);
    // Another thread made it from the same text first.
    if (crs_ && definition_ == definition) return 1;
    FreeLocked();
    if (!ctx_) ctx_ = MakeQuietProjContext();
    if (!ctx_) return 0;
    ProjObjectPtr crs = MakeCrs(ctx_.get(), definition);
    if (!crs) return 0;
    crs_ = std::move(crs);
    definition_ = definition;
    return 1;
}

bool CNativeProjection::IsMade() const {
    std::lock_guard lock(mutex_);
    return crs_ != nullptr;
}

std::string CNativeProjection::Definition() const {
    std::lock_guard lock(mutex_);
    return definition_;
}

void CNativeProjection::Free() {
    std::lock_guard lock(mutex_);
    FreeLocked();
}

void CNativeProjection::FreeLocked() {
    operations_.clear();
    crs_.reset();
    definition_.clear();
}

const CNativeProjection::SCachedOperation* CNativeProjection::OperationFrom(const std::string& sourceDefinition) {
    for (const SCachedOperation& cached : operations_)
        if (cached.sourceDefinition == sourceDefinition) return &cached;
    // The source is made again in this context: PROJ objects and contexts
    // must not be shared.
    ProjObjectPtr source = MakeCrs(ctx_.get(), sourceDefinition);
    if (!source) return nullptr;
    SCachedOperation made{sourceDefinition, nullptr, nullptr};
    // A Mercator written without a datum (Web Mercator is WGS 84 projected
    // onto a sphere as it stands) would make PROJ drop the other side's
    // datum shift altogether, and PROJ picks NAD27's shift differently when
    // the target is projected: both ways go through geographic WGS 84, as
    // two separate transforms would, so that the answer does not depend on
    // the route.
    // Two systems on the same datum need no shift at all.
    const bool throughWgs84 = (IsMercator(sourceDefinition) || IsMercator(definition_)) &&
                              sourceDefinition != kWgs84Definition && definition_ != kWgs84Definition &&
                              GeodeticPart(sourceDefinition) != GeodeticPart(definition_);
    PJ* from = source.get();
    ProjObjectPtr wgs84;
    if (throughWgs84) {
        wgs84 = MakeCrs(ctx_.get(), kWgs84Definition);
        if (!wgs84) return nullptr;
        made.firstStep.reset(proj_create_crs_to_crs_from_pj(ctx_.get(), source.get(), wgs84.get(), nullptr, nullptr));
        if (!made.firstStep) return nullptr;
        from = wgs84.get();
    }
    made.operation.reset(proj_create_crs_to_crs_from_pj(ctx_.get(), from, crs_.get(), nullptr, nullptr));
    if (!made.operation) return nullptr;
    if (operations_.size() >= kMaximumCachedOperations) operations_.clear();
    operations_.push_back(std::move(made));
    return &operations_.back();
}

int CNativeProjection::Transform(const CNativeProjection& source, CPointFloat64* points, int n) {
    // The source's text is copied under its own lock and released before
    // this one is taken: two systems transforming into each other on two
    // threads never wait for each other.
    const std::string sourceDefinition = source.Definition();
    std::lock_guard lock(mutex_);
    if (!crs_ || sourceDefinition.empty()) return 0;
    if (n <= 0) return 1;
    if (sourceDefinition == definition_) return 1;
    const SCachedOperation* op = OperationFrom(sourceDefinition);
    if (!op) return 0;
    const size_t count = static_cast<size_t>(n);
    try {
        if (xs_.size() < count) {
            xs_.resize(count);
            ys_.resize(count);
        }
    } catch (const std::bad_alloc&) {
        ReleaseBuffersLocked();
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        xs_[i] = points[i].x;
        ys_[i] = points[i].y;
    }
    if (op->firstStep && !TransformWith(op->firstStep.get(), xs_.data(), ys_.data(), count)) return 0;
    if (!TransformWith(op->operation.get(), xs_.data(), ys_.data(), count)) return 0;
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
    std::lock_guard lock(mutex_);
    ReleaseBuffersLocked();
}

size_t CNativeProjection::ScratchCapacity() const {
    std::lock_guard lock(mutex_);
    return xs_.capacity();
}

void CNativeProjection::ReleaseBuffersLocked() {
    std::vector<double>().swap(xs_);
    std::vector<double>().swap(ys_);
}

}  // namespace korvel

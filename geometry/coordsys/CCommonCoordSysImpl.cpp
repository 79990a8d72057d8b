#include "geometry/coordsys/CCommonCoordSysImpl.h"

#include "geometry/coordsys/BuildProj4Definition.h"
#include "geometry/coordsys/EpsgImport.h"
#include "geometry/coordsys/WktImport.h"
#include "platform/kernel/FileSystem.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

namespace {

// Samples per rectangle edge, less one.
constexpr int kRectSteps = 100;

bool IsTransformed(const CPointFloat64& p) { return p.x != HUGE_VAL && p.y != HUGE_VAL; }

}  // namespace

int CCommonCoordSysImpl::Commit(const CoordSysParams& params, std::string sourceWkt) {
    params_ = params;
    sourceWkt_ = std::move(sourceWkt);
    native_.Free();
    return 1;
}

// Every set fills a separate record and replaces the current one only when
// it succeeds, so a failed set leaves the previous system exactly as it was
// (its PROJ side included), whether or not it had a code.
int CCommonCoordSysImpl::SetCode(int code) {
    try {
        CoordSysParams params;
        return SetCodeCore(params, code) ? Commit(params) : 0;
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::SetWKT(const char16_t* wkt) {
    if (!wkt) return 0;
    try {
        // A byte-order mark would narrow to a stray 0xFF before the keyword.
        if (*wkt == u'\uFEFF') ++wkt;
        CoordSysParams params;
        std::string text = NarrowWkt(wkt);
        return SetWktCore(params, text) ? Commit(params, std::move(text)) : 0;
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::LoadFromFile(const char16_t* path) {
    if (!path) return 0;
    try {
        // A pipe, a device or a huge file is no projection file: read
        // only a regular file of plausible size.
        const std::optional<std::string> bytes = kernel::ReadRegularFile(path, kMaximumFileSize);
        if (!bytes) return 0;
        CoordSysParams params;
        if (!SetWktCore(params, *bytes)) return 0;
        std::string text = *bytes;
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        return Commit(params, std::move(text));
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::GetCode() {
    if (params_.unknown) return 0;
    return params_.projected ? params_.pcsCode : params_.gcsCode;
}

int CCommonCoordSysImpl::GetUnit() {
    if (params_.unknown) return 0;
    return params_.projected ? params_.linearUnitCode : params_.angularUnitCode;
}

int CCommonCoordSysImpl::EnsureHandle() {
    if (native_.IsMade()) return 1;
    std::string definition;
    if (!BuildProj4Definition(params_, definition)) return 0;
    return native_.Make(definition);
}

CNativeProjection* CCommonCoordSysImpl::GetNativeProjection() {
    try {
        return EnsureHandle() ? &native_ : nullptr;
    } catch (...) {
        return nullptr;
    }
}

CNativeProjection* CCommonCoordSysImpl::SourceFor(ICoordSys* from) {
    if (!EnsureHandle()) return nullptr;
    return from->GetNativeProjection();
}

int CCommonCoordSysImpl::TransformPoint(ICoordSys* from, CPointFloat64* point) {
    if (!point) return 0;
    if (params_.unknown || !from || from->IsUnknown()) return 1;
    try {
        CNativeProjection* source = SourceFor(from);
        if (!source) return 0;
        CPointFloat64 p = *point;
        if (!native_.Transform(*source, &p, 1) || !IsTransformed(p)) return 0;
        *point = p;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::TransformShape(ICoordSys* from, IShape* shape) {
    if (!shape) return 0;
    if (params_.unknown || !from || from->IsUnknown()) return 1;
    try {
        CNativeProjection* source = SourceFor(from);
        if (!source) return 0;
        DRect extent;
        const int parts = shape->GetPartCount();
        for (int part = 0; part < parts; ++part) {
            int count = 0;
            if (!shape->GetPartPointCount(part, &count)) return 0;
            if (count <= 0) continue;
            // Shapes hand out their own storage here, so the points are
            // transformed where they live.
            auto* points = const_cast<CPointFloat64*>(shape->GetPartPoints(part));
            if (!points) return 0;
            if (!native_.Transform(*source, points, count)) return 0;
            for (int i = 0; i < count; ++i)
                if (IsTransformed(points[i])) extent.ExtendToPoint(points[i]);
        }
        shape->SetExtent(extent);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::TransformRect(ICoordSys* from, DRect* rect) {
    if (!rect) return 0;
    if (params_.unknown || !from || from->IsUnknown()) return 1;
    try {
        CNativeProjection* source = SourceFor(from);
        if (!source) return 0;
        const DRect r = *rect;
        const double dx = (r.xmax - r.xmin) / kRectSteps;
        const double dy = (r.ymax - r.ymin) / kRectSteps;
        // Steps are counted, not accumulated: on a tiny rectangle far from
        // the origin x + dx can equal x, and the sampling would never end.
        auto xAt = [&](int i) { return i == kRectSteps ? r.xmax : r.xmin + i * dx; };
        auto yAt = [&](int j) { return j == kRectSteps ? r.ymax : r.ymin + j * dy; };

        // The outline, and the interior grid too: a projected rectangle's
        // extreme points can lie inside it (the far side of an azimuthal
        // system's centre, a pole in a polar one), and the interior may
        // reach further than what remains of an outline that partly falls
        // outside the target's domain.
        std::vector<CPointFloat64> samples;
        samples.reserve((kRectSteps + 1) * (kRectSteps + 1));
        if (dx > 0)
            for (int i = 0; i <= kRectSteps; ++i) {
                samples.push_back({xAt(i), r.ymin});
                samples.push_back({xAt(i), r.ymax});
            }
        if (dy > 0)
            for (int j = 0; j <= kRectSteps; ++j) {
                samples.push_back({r.xmin, yAt(j)});
                samples.push_back({r.xmax, yAt(j)});
            }
        if (dx > 0 && dy > 0)
            for (int i = 1; i < kRectSteps; ++i)
                for (int j = 1; j < kRectSteps; ++j) samples.push_back({xAt(i), yAt(j)});
        DRect extent;
        if (!samples.empty() && native_.Transform(*source, samples.data(), static_cast<int>(samples.size())))
            for (const CPointFloat64& p : samples)
                if (IsTransformed(p)) extent.ExtendToPoint(p);
        if (extent.IsEmpty()) return 0;
        *rect = extent;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCommonCoordSysImpl::Clone(ICoordSys** out) {
    if (!out) return 0;
    try {
        auto* copy = new CCommonCoordSysImpl();
        copy->AddRef();
        copy->params_ = params_;
        copy->sourceWkt_ = sourceWkt_;
        if (!copy->EnsureHandle()) {
            copy->Release();
            return 0;
        }
        *out = copy;
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace korvel

// The one implementation of ICoordSys: a native parameter record and its
// PROJ side, made from the record's definition text when first needed.
#ifndef KORVEL_GEOMETRY_COORDSYS_CCOMMONCOORDSYSIMPL_H
#define KORVEL_GEOMETRY_COORDSYS_CCOMMONCOORDSYSIMPL_H

#include "geometry/coordsys/CNativeProjection.h"
#include "geometry/coordsys/CoordSysParams.h"
#include "geometry/coordsys/ICoordSys.h"
#include "platform/comrt/InternalObject.h"

#include <cstdint>
#include <string>

namespace korvel {

class CCommonCoordSysImpl final : public CInternalObject<ICoordSys> {
public:
    // Projection files larger than this are refused unread: real ones hold
    // a few hundred bytes.
    static constexpr int64_t kMaximumFileSize = 1 << 20;

    CCommonCoordSysImpl() = default;

    int SetCode(int code) override;
    int GetCode() override;
    int SetWKT(const char16_t* wkt) override;
    int LoadFromFile(const char16_t* path) override;
    int IsProjected() override { return params_.projected; }
    int IsGeographic() override { return !params_.projected; }
    int IsUnknown() override { return params_.unknown; }
    int TransformShape(ICoordSys* from, IShape* shape) override;
    int TransformRect(ICoordSys* from, DRect* rect) override;
    int TransformPoint(ICoordSys* from, CPointFloat64* point) override;
    int GetUnit() override;
    void ReleaseBuffers() override { native_.ReleaseBuffers(); }
    CNativeProjection* GetNativeProjection() override;
    int Clone(ICoordSys** out) override;

    // The record (for the definition text and for tests).
    [[nodiscard]] const CoordSysParams& Params() const { return params_; }
    // The WKT text (narrowed, without a byte-order mark) the system was set
    // from; empty when it was set by code.
    [[nodiscard]] const std::string& SourceWkt() const { return sourceWkt_; }

private:
    ~CCommonCoordSysImpl() override = default;

    // Replaces the record after a successful set; the PROJ side is made
    // again on the next use.
    int Commit(const CoordSysParams& params, std::string sourceWkt = {});
    int EnsureHandle();
    // Both systems known and made: the source's PROJ side, else null.
    CNativeProjection* SourceFor(ICoordSys* from);

    CoordSysParams params_;
    std::string sourceWkt_;
    CNativeProjection native_;
};

}  // namespace korvel

#endif

/*
 * Settles on one WKT text by working down a list of sources: the text kept from the system's own
 * setup, the compiled table, PROJ's database, and last a PROJ definition composed from the record.
 * PROJ is set up only after the first two give nothing. Any exception on the way ends as an empty
 * string.
 */
#include "geometry/coordsys/CoordSysWkt.h"

#include "geometry/coordsys/BuildProj4Definition.h"
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/coordsys/CWktSpatialReference.h"
#include "geometry/coordsys/EpsgTables.h"
#include "geometry/coordsys/ProjHandles.h"

namespace korvel {

namespace {

std::string ProjWkt(PJ_CONTEXT* ctx, PJ* crs, PJ_WKT_TYPE type) {
    if (!crs) return {};
    const char* const options[] = {"MULTILINE=NO", nullptr};
    // PROJ owns this text and may replace it on the next call for the same object, so it is copied
    // before the object goes.
    const char* text = proj_as_wkt(ctx, crs, type, options);
    return text ? std::string(text) : std::string();
}

}  // namespace

std::string CoordSysWkt(ICoordSys* system) {
    try {
        auto* impl = dynamic_cast<CCommonCoordSysImpl*>(system);
        if (!impl || impl->IsUnknown()) return {};
        if (!impl->SourceWkt().empty()) return impl->SourceWkt();
        const int code = impl->GetCode();
        if (const SCodeWkt* row = code ? FindCodeWkt(code) : nullptr) return NarrowWkt(row->wkt);
        ProjContextPtr ctx = MakeQuietProjContext();
        if (!ctx) return {};
        if (code) {
            const std::string number = std::to_string(code);
            // An authority without this code yields a null object, hence an empty text, and the
            // next one is tried.
            for (const char* authority : {"EPSG", "ESRI"}) {
                ProjObjectPtr crs(
                    proj_create_from_database(ctx.get(), authority, number.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
                std::string text = ProjWkt(ctx.get(), crs.get(), PJ_WKT1_ESRI);
                if (!text.empty()) return text;
            }
        }
        std::string definition;
        if (!BuildProj4Definition(impl->Params(), definition)) return {};
        // Without "+type=crs" PROJ would read the definition as a coordinate operation, not a
        // system.
        ProjObjectPtr crs(proj_create(ctx.get(), (definition + " +type=crs").c_str()));
        return ProjWkt(ctx.get(), crs.get(), PJ_WKT1_GDAL);
    } catch (...) {
        return {};
    }
}

}  // namespace korvel

/*
 * Wraps GDAL for reading MapInfo files: a process-wide lock, a scope object that holds it and
 * quiets errors, handle deleters and the open call. Drivers are registered once, on the first
 * open.
 */
#include "datasources/mapinfo/MapInfoLibrary.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

namespace korvel {

namespace {

void RegisterDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

}  // namespace

std::mutex& MapInfoLibraryLock() {
    static std::mutex lock;
    return lock;
}

MapInfoCall::MapInfoCall() : lock_(MapInfoLibraryLock()) {
    // The handler stack is the calling thread's own.
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

MapInfoCall::~MapInfoCall() {
    // The body runs before lock_ is destroyed, so the error state is reset and the handler popped
    // while the lock is still held.
    CPLErrorReset();
    CPLPopErrorHandler();
}

void MapInfoDatasetCloser::operator()(void* dataset) const noexcept {
    if (dataset) GDALClose(static_cast<GDALDatasetH>(dataset));
}

void MapInfoFeatureDestroyer::operator()(void* feature) const noexcept {
    if (feature) OGR_F_Destroy(static_cast<OGRFeatureH>(feature));
}

MapInfoDataset OpenMapInfoDataset(const std::string& path) {
    RegisterDrivers();
    const char* const drivers[] = {"MapInfo File", nullptr};
    return MapInfoDataset(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
}

}  // namespace korvel

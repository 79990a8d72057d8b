// The MapInfo table reader: GDAL's vector API restricted to its "MapInfo
// File" driver.
//
// The reader is not safe for concurrent use, so every call into it, from
// opening a table to reading one field of a copied feature, is made inside a
// MapInfoCall: it holds the process-wide MapInfo lock and silences the
// reader's error messages for the call (they are never printed; failures
// show in the answers). No other lock is taken while the MapInfo lock is
// held.
#ifndef KORVEL_DATASOURCES_MAPINFO_MAPINFOLIBRARY_H
#define KORVEL_DATASOURCES_MAPINFO_MAPINFOLIBRARY_H

#include <memory>
#include <mutex>
#include <string>

namespace korvel {

// The process-wide lock around the MapInfo table reader.
std::mutex& MapInfoLibraryLock();

class MapInfoCall {
public:
    MapInfoCall();
    ~MapInfoCall();
    MapInfoCall(const MapInfoCall&) = delete;
    MapInfoCall& operator=(const MapInfoCall&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// Owners of the reader's handles (a dataset, a feature). Destroy them inside
// a MapInfoCall.
struct MapInfoDatasetCloser {
    void operator()(void* dataset) const noexcept;
};
struct MapInfoFeatureDestroyer {
    void operator()(void* feature) const noexcept;
};
using MapInfoDataset = std::unique_ptr<void, MapInfoDatasetCloser>;
using MapInfoFeature = std::unique_ptr<void, MapInfoFeatureDestroyer>;

// Opens the table, view, seamless table or MIF file at `path` (UTF-8)
// read-only with the "MapInfo File" driver alone. Null when the driver does
// not take it. Call inside a MapInfoCall.
MapInfoDataset OpenMapInfoDataset(const std::string& path);

}  // namespace korvel

#endif

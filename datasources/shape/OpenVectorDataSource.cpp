/*
 * Turns a path into an open vector source, trying the shapefile reader first and the MapInfo
 * reader second. CreateSource is where exceptions from opening a shapefile end: they become the
 * answer 0 and a message in the caller's buffer. OpenVectorDataSource then settles whose message
 * survives, since the shapefile attempt has already written its own by the time the MapInfo reader
 * is asked. A table of known foreign extensions supplies a more helpful reason when both readers
 * refuse a file that exists.
 */
#include "datasources/shape/OpenVectorDataSource.h"

#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "datasources/shape/CShpDS.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <cstring>

namespace korvel {

namespace {

// Cuts the message to fit: of 300 units the first 259 are kept and the terminator goes to index
// 259. A null buffer means the caller wants no message.
void CopyMessage(char16_t* buffer, std::u16string_view message) {
    if (!buffer) return;
    const size_t n = std::min(message.size(), kOpenErrorCapacity - 1);
    std::memcpy(buffer, message.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
}

// A null `source` is refused before anything is opened and leaves no message; otherwise `*source`
// is null on every failure.
int CreateSource(std::u16string_view path, std::u16string_view password, bool useIndex, IGeoDS** source,
                 char16_t* errorBuffer) {
    if (!source) return 0;
    *source = nullptr;
    try {
        // The ComPtr owns the source while Open may still raise, so a failed open frees it;
        // detach() then passes the reference on to the caller.
        ComPtr<CShpDS> shp(new CShpDS());
        shp->Open(path, password, useIndex);
        if (!shp->OpenWarning().empty()) CopyMessage(errorBuffer, shp->OpenWarning());
        *source = static_cast<IGeoDS*>(shp.detach());
        return 1;
    } catch (const CException& e) {
        CopyMessage(errorBuffer, e.Message());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so it has to be caught before the general
        // handler to keep its own message.
        CopyMessage(errorBuffer, CMemoryException().Message());
    } catch (const std::exception& e) {
        CopyMessage(errorBuffer, u"An unexpected error occurred.");
    }
    return 0;
}

// Kinds of file a user often hands to AddLayer that no reader here opens,
// by extension, with what to do instead.
struct UnreadKind {
    std::u16string_view extension;
    std::u16string_view why;
};

constexpr UnreadKind kUnreadKinds[] = {
    {u".geojson", u" is GeoJSON: only shapefiles and MapInfo tables open as vector layers (ogr2ogr -f \"ESRI Shapefile\" converts it)."},
    {u".json", u" is GeoJSON: only shapefiles and MapInfo tables open as vector layers (ogr2ogr -f \"ESRI Shapefile\" converts it)."},
    {u".kml", u" is KML: only shapefiles and MapInfo tables open as vector layers (ogr2ogr -f \"ESRI Shapefile\" converts it)."},
    {u".kmz", u" is KML: only shapefiles and MapInfo tables open as vector layers (ogr2ogr -f \"ESRI Shapefile\" converts it)."},
    {u".gpkg", u" is a GeoPackage, which does not open as a layer (ogr2ogr -f SQLite converts its tables, gdal_translate -of GTiff its rasters)."},
    {u".png", u" is a PNG picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 (gdal_translate -of GTiff converts it)."},
    {u".gif", u" is a GIF picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 (gdal_translate -of GTiff converts it)."},
    {u".bmp", u" is a BMP picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 (gdal_translate -of GTiff converts it)."},
    {u".img", u" is an ERDAS Imagine raster, which does not open as a layer (gdal_translate -of GTiff converts it)."},
    {u".asc", u" is an ASCII grid, which does not open as a layer (gdal_translate -of GTiff converts it)."},
};

// Why an existing file of a kind no reader opens was refused; empty for
// any other path.
std::u16string UnreadKindReason(std::u16string_view path) {
    const std::u16string extension = GetFileExtension(path);
    for (const UnreadKind& kind : kUnreadKinds)
        if (EqualsNoCase(extension, kind.extension)) {
            // A missing file gets no reason from here, so that the shapefile reader's message
            // stays in the buffer.
            if (!kernel::PathExists(path)) return {};
            return std::u16string(path) + std::u16string(kind.why);
        }
    return {};
}

}  // namespace

int CreateShapefileSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                          char16_t* errorBuffer) {
    return CreateSource(path, password, true, source, errorBuffer);
}

int CreateShapefileSourceWithoutIndex(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                                      char16_t* errorBuffer) {
    return CreateSource(path, password, false, source, errorBuffer);
}

int OpenVectorDataSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                         char16_t* errorBuffer) {
    // CreateSource leaves the buffer untouched on a success without a warning, so it must start
    // out empty.
    if (errorBuffer) errorBuffer[0] = u'\0';
    if (CreateShapefileSource(path, password, source, errorBuffer)) return 1;
    std::u16string refusal;
    if (CreateMapInfoSource(path, source, &refusal)) {
        // The buffer still holds the reason the shapefile attempt failed, which would read as an
        // error beside an opened MapInfo source.
        if (errorBuffer) errorBuffer[0] = u'\0';
        return 1;
    }
    // A table or MIF file is the MapInfo reader's to explain; anything else
    // keeps the shapefile reader's answer.
    if (IsMapInfoPath(path)) CopyMessage(errorBuffer, refusal);
    else if (std::u16string why = UnreadKindReason(path); !why.empty()) CopyMessage(errorBuffer, why);
    return 0;
}

}  // namespace korvel

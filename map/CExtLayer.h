// Raster layers: the internal layer over a raster reader, and the opener
// that picks the reader for a file.
//
// CBaseExtLayer is a layer that is no vector layer (CNonVectorLayer.h)
// drawing its reader. It owns the reader and closes it exactly once.
#ifndef KORVEL_MAP_CEXTLAYER_H
#define KORVEL_MAP_CEXTLAYER_H

#include "drawing/raster/CFileFormat.h"
#include "map/CNonVectorLayer.h"

#include <string_view>

namespace korvel {

class CExtFormats;

class CBaseExtLayer : public CNonVectorLayer {
public:
    // Takes ownership of the reader (may be null).
    explicit CBaseExtLayer(CFileFormat* reader) : m_reader(reader) {}
    ~CBaseExtLayer() override;

    int GetDataSourceType() override { return LayerSourceType::Raster; }
    // The reader's extent; 0 when it gives none.
    int GetExtent(DRect* extent) override;
    // The whole view into the whole device rectangle; 1 at once when hidden.
    int Draw(SLayerDrawContext* context, ILabeler* labeler) override;
    // The reader's colour at the point, in the raster's own coordinates.
    int GetPixelValue(double x, double y) override;
    void Close() override;

private:
    CFileFormat* m_reader;
};

// A raster layer for the file, with one reference, or null: ".TIF" and
// ".TIFF" through the TIFF reader, ".JPG" and ".JPEG" through the JPEG
// reader, ".ECW", ".JP2", ".JPC", ".J2K" and "ecwp:" addresses through the
// JPEG 2000 reader (extensions compared whole, without regard to case);
// anything else, or a file the chosen reader cannot open, goes to the
// format modules of the registry. When no layer comes of it and the reader
// refused the file for a reason worth telling, the reason goes to `error`.
ILayer* OpenRasterLayer(std::u16string_view path, CExtFormats& modules, std::u16string* error = nullptr);

}  // namespace korvel

#endif

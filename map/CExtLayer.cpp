#include "map/CExtLayer.h"

#include "drawing/CDrawDC.h"
#include "drawing/raster/CExtFormats.h"
#include "geometry/common/PathHelpers.h"

#include <new>
#include <string>

namespace korvel {

CBaseExtLayer::~CBaseExtLayer() { Close(); }

int CBaseExtLayer::GetExtent(DRect* extent) {
    double values[4] = {};
    if (!extent || !m_reader || !m_reader->GetExtent(values)) return 0;
    *extent = DRect(values[1], values[0], values[2], values[3]);
    return 1;
}

int CBaseExtLayer::Draw(SLayerDrawContext* context, ILabeler*) {
    if (!GetVisible()) return 1;
    if (!context || !context->surface || !m_reader) return 0;
    CDrawDC* surface = context->surface;
    RasterDrawRequest request{};
    request.hdc = surface->GetSafeHdc();
    request.image = surface->GetImage();
    request.ymax = context->drawExtent.ymax;
    request.xmin = context->drawExtent.xmin;
    request.xmax = context->drawExtent.xmax;
    request.ymin = context->drawExtent.ymin;
    request.left = context->deviceRect.left;
    request.top = context->deviceRect.top;
    request.right = context->deviceRect.right;
    request.bottom = context->deviceRect.bottom;
    request.transparent = 1;
    request.backColor = context->backColor;
    const bool drawn = m_reader->Draw(&request);
    if (drawn) surface->SetDrawn();
    return drawn ? 1 : 0;
}

int CBaseExtLayer::GetPixelValue(double x, double y) { return m_reader ? m_reader->GetPixelColor(x, y) : -1; }

void CBaseExtLayer::Close() {
    CFileFormat* reader = m_reader;
    m_reader = nullptr;
    if (reader) reader->Close();
}

namespace {

class CExtLayer final : public CBaseExtLayer {
public:
    using CBaseExtLayer::CBaseExtLayer;
};

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

}  // namespace

ILayer* OpenRasterLayer(std::u16string_view path, CExtFormats& modules, std::u16string* error) {
    const std::u16string text(path);
    const std::u16string extension = Upper(GetFileExtension(path));
    CFileFormat* reader = nullptr;
    bool opened = false;
    std::u16string refusal;
    if (extension == u".TIF" || extension == u".TIFF") {
        opened = CreateTifFormatWithReason(text.c_str(), &reader, &refusal);
    } else if (extension == u".JPG" || extension == u".JPEG") {
        opened = CreateGeoJpegFormat(text.c_str(), &reader);
    } else if (extension == u".ECW" || extension == u".JP2" || extension == u".JPC" || extension == u".J2K" ||
               Upper(text.substr(0, 5)) == u"ECWP:") {
        opened = CreateEcwFormat(text.c_str(), &reader);
    }
    if (!opened) {
        reader = nullptr;
        opened = modules.Open(text.c_str(), &reader);
    }
    if (!opened || !reader) {
        if (error && !refusal.empty()) *error = std::move(refusal);
        return nullptr;
    }
    auto* layer = new (std::nothrow) CExtLayer(reader);
    if (!layer) {
        reader->Close();
        return nullptr;
    }
    layer->AddRef();
    return layer;
}

}  // namespace korvel

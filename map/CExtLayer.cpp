#include "map/CExtLayer.h"

#include "drawing/CDrawDC.h"
#include "drawing/IScaler.h"
#include "drawing/raster/CECWFormat.h"
#include "drawing/raster/CExtFormats.h"
#include "drawing/raster/CGeoJpegFormat.h"
#include "drawing/raster/CTifFormat.h"
#include "drawing/raster/CreateFileFormat.h"
#include "drawing/raster/RasterRefusal.h"
#include "geometry/FiniteRect.h"
#include "geometry/common/PathHelpers.h"

#include <new>
#include <string>

namespace korvel {

CBaseExtLayer::~CBaseExtLayer() { Close(); }

int CBaseExtLayer::GetExtent(DRect* extent) {
    double values[4] = {};
    if (!extent || !m_reader || !m_reader->GetExtent(values)) return 0;
    const DRect read(values[1], values[0], values[2], values[3]);
    // A reader (a format module's included) may place its image nowhere.
    if (!IsFiniteRect(read)) return 0;
    *extent = read;
    return 1;
}

namespace {

// The world window that the context's device rectangle shows, placed as the
// scaler places vectors: the device position of a world point is its scaled
// coordinate plus offsets truncated to whole pixels, so the window is the
// device rectangle turned back through the scaler, not the view extent,
// which may lie up to a pixel from it. An edge shared by a raster and a
// vector then falls between the same two device pixels. A rotated view, or
// a scaler without a view, keeps the context's extent.
DRect DrawnWindow(const SLayerDrawContext& context) {
    if (!context.scaler || context.scaler->IsRotated()) return context.drawExtent;
    RECT device = context.deviceRect;
    DRect window(1, 0, 0, 1);
    context.scaler->TransformRect(&window, &device, 0);
    if (!IsFiniteRect(window) || !(window.xmax > window.xmin) || !(window.ymax > window.ymin))
        return context.drawExtent;
    return window;
}

}  // namespace

int CBaseExtLayer::Draw(SLayerDrawContext* context, ILabeler*) {
    if (!GetVisible()) return 1;
    if (!context || !context->surface || !m_reader) return 0;
    CDrawDC* surface = context->surface;
    RasterDrawRequest request{};
    request.hdc = surface->GetSafeHdc();
    request.image = surface->GetImage();
    const DRect window = DrawnWindow(*context);
    request.ymax = window.ymax;
    request.xmin = window.xmin;
    request.xmax = window.xmax;
    request.ymin = window.ymin;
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

ILayer* OpenRasterLayer(std::u16string_view path, CExtFormats& modules, std::u16string* refusal) {
    const std::u16string text(path);
    const std::u16string extension = Upper(GetFileExtension(path));
    CFileFormat* reader = nullptr;
    bool opened = false;
    std::u16string why;
    if (extension == u".TIF" || extension == u".TIFF") {
        opened = CreateFileFormat<CTifFormat>(text.c_str(), &reader, &why);
    } else if (extension == u".JPG" || extension == u".JPEG") {
        opened = CreateFileFormat<CGeoJpegFormat>(text.c_str(), &reader, &why);
    } else if (extension == u".ECW" || extension == u".JP2" || extension == u".JPC" || extension == u".J2K" ||
               Upper(text.substr(0, 5)) == u"ECWP:") {
        opened = CreateFileFormat<CECWFormat>(text.c_str(), &reader, &why);
    }
    if (!opened) {
        reader = nullptr;
        bool asked = false;
        opened = modules.Open(text.c_str(), &reader, &asked);
        if (!opened && asked) why = RasterFileRefusal(text);
    }
    if (!opened || !reader) {
        if (refusal) *refusal = why;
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

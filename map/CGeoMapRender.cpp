// A render of the Map: the surface and bitmap, background, back map, and
// the passes over the layers, labels, charts, queued items and callouts.
#include "map/CGeoMap.h"

#include "drawing/CDrawDC.h"
#include "drawing/agg/CAggDC.h"
#include "geometry/common/Exceptions.h"
#include "geometry/coordsys/ICoordSys.h"
#include "labels/ICalloutList.h"
#include "labels/ILabeler.h"
#include "map/ILayer.h"
#include "map/IRenderer.h"
#include "map/PictureSize.h"
#include "typelib/ErrorReport.h"

#include <cmath>
#include <utility>

namespace korvel {

namespace {

constexpr int kLabelBlockSize = 512;
// Point layers are searched this many pixels beyond the view, so markers
// and labels of points just outside still reach in.
constexpr int kPointMarginPixels = 40;

bool IsPointKind(int kind) { return kind == 0 || kind == 3; }

// The surface for a smoothing mode and the depth of its bitmap: 32 bits
// for the antialiased mode (1), 24 otherwise.
std::unique_ptr<CDrawDC> CreateRenderSurface(int smoothingMode, int* bitsPerPixel) {
    if (smoothingMode == 1) {
        *bitsPerPixel = 32;
        return std::make_unique<CAggDC>();
    }
    *bitsPerPixel = 24;
    return std::make_unique<CDrawDC>();
}

// Restores a layer's show-labels value however the draw ends.
class ShowLabelsRestorer {
public:
    explicit ShowLabelsRestorer(ILayer* layer) : m_layer(layer), m_saved(layer->GetShowLabels()) {}
    ~ShowLabelsRestorer() { m_layer->SetShowLabels(m_saved); }
    ShowLabelsRestorer(const ShowLabelsRestorer&) = delete;
    ShowLabelsRestorer& operator=(const ShowLabelsRestorer&) = delete;

private:
    ILayer* m_layer;
    int m_saved;
};

// A layer with an opacity strictly between 0 and 1 draws into the offscreen
// image, which is then blended over the map bitmap.
class OpacityScope {
public:
    OpacityScope(CDrawDC* surface, MapImage* target, MapImage* offscreen)
        : m_surface(surface), m_target(target), m_offscreen(offscreen) {
        m_surface->AttachImage(m_offscreen);
        m_surface->SetBkMode(TRANSPARENT);
        BitBlt(m_offscreen->GetDC(), 0, 0, m_target->GetWidth(), m_target->GetHeight(), m_target->GetDC(), 0, 0,
               SRCCOPY);
    }
    ~OpacityScope() { m_surface->AttachImage(m_target); }
    OpacityScope(const OpacityScope&) = delete;
    OpacityScope& operator=(const OpacityScope&) = delete;

    void Blend(double opacity) {
        m_surface->AttachImage(m_target);
        m_offscreen->AlphaBlendTo(m_target->GetDC(), 0, 0, m_target->GetWidth(), m_target->GetHeight(),
                                  static_cast<int>(opacity * 255));
    }

private:
    CDrawDC* m_surface;
    MapImage* m_target;
    MapImage* m_offscreen;
};

template <class T>
ComPtr<T> Query(const ComPtr<ICLayer>& layer, const IID& iid) {
    return layer.query<T>(iid);
}

}  // namespace

std::unique_ptr<MapImage> CGeoMap::TakeSpareBitmap(int bitsPerPixel, bool backColourFollows) {
    std::unique_ptr<MapImage> spare = std::move(m_spareImage);
    if (!spare || !spare->GetDC() || spare->GetWidth() != m_width || spare->GetHeight() != m_height ||
        spare->GetBitsPerPixel() != bitsPerPixel)
        return nullptr;
    // As a new bitmap starts: white.
    if (!backColourFollows) spare->Clear(0xFFFFFF);
    return spare;
}

bool CGeoMap::PictureFits(int format, bool inMemory) const {
    const std::u16string refusal = PictureSizeRefusal(m_width, m_height, format, inMemory);
    if (refusal.empty()) return true;
    ReportError(CLSID_Map, refusal.c_str());
    return false;
}

void CGeoMap::Render(IDrawBreaker* breaker) {
    if (m_width <= 0 || m_height <= 0 || !PictureFits(-1, false)) throw CUserException();
    m_painted = 1;
    int bitsPerPixel = 24;
    std::unique_ptr<CDrawDC> surface = CreateRenderSurface(m_smoothingMode, &bitsPerPixel);
    if (!m_image || !m_image->GetDC() || m_image->GetWidth() != m_width || m_image->GetHeight() != m_height ||
        m_image->GetBitsPerPixel() != bitsPerPixel) {
        m_image.reset();
        std::unique_ptr<MapImage> image = TakeSpareBitmap(bitsPerPixel, m_drawBackColor != 0);
        if (!image) {
            image = std::make_unique<MapImage>(bitsPerPixel);
            if (!image->Create(m_width, m_height)) throw CUserException();
        }
        m_image = std::move(image);
    }
    surface->AttachImage(m_image.get());
    surface->SetFontQuality(m_fontQuality);
    surface->SetRotationAngle(m_scaler.GetRotation());
    if (m_drawBackColor) m_image->Clear(static_cast<COLORREF>(m_backColor));
    // The back map copies its own bitmap, rendering first only when it has
    // none.
    if (m_backMap) m_backMap->DrawMapHdc(reinterpret_cast<intptr_t>(surface->GetSafeHdc()), 0, 0, VARIANT_FALSE);

    HDC hdc = m_image->GetDC();
    const int previousMode = surface->SetBkMode(TRANSPARENT);
    // An aborted or failed pass leaves what was drawn so far, and that is
    // the picture.
    DrawPasses(surface.get(), breaker, 1);
    if (m_image && m_image->GetDC() == hdc) ::SetBkMode(hdc, previousMode);
}

int CGeoMap::DrawPasses(CDrawDC* surface, IDrawBreaker* breaker, int prePass) {
    if (m_drawing) return 0;
    m_drawing = true;
    struct DrawingFlag {
        bool& flag;
        ~DrawingFlag() { flag = false; }
    } drawingFlag{m_drawing};
    // A surface that draws partial pixels places everything, vectors,
    // rasters, markers and labels, exactly; the host's conversions keep
    // whole-pixel offsets outside the draw.
    const auto* smooth = dynamic_cast<const CAggDC*>(surface);
    struct PlacementScope {
        CScaler& scaler;
        bool saved;
        ~PlacementScope() { scaler.SetExactPlacement(saved); }
    } placement{m_scaler, m_scaler.GetExactPlacement()};
    m_scaler.SetExactPlacement(smooth && smooth->DrawsPartialPixels());

    // A copy of the list: whatever happens to the Map's list during the
    // passes, the layers drawn stay alive and in order.
    const std::vector<ComPtr<ICLayer>> layers = m_layers;
    const ComPtr<ICoordSys> mapSystem = ComPtr<ICoordSys>::Adopt(GetMapCoordSys());

    SLayerDrawContext context;
    context.surface = surface;
    context.deviceRect = RECT{0, 0, m_width, m_height};
    context.scaler = &m_scaler;
    context.coordSys = mapSystem.get();
    context.backColor = static_cast<COLORREF>(m_backColor);
    context.breaker = breaker;
    context.drawFeatures = 1;

    int result = 0;
    try {
        result = RunPasses(context, layers, prePass);
    } catch (...) {
        result = 0;
    }

    // Whatever ended the passes, per-render state goes.
    for (const ComPtr<ICLayer>& layer : layers) {
        try {
            if (ComPtr<ILayer> inner = Query<ILayer>(layer, IID_ILayer)) inner->EndRender();
            if (ComPtr<IChartRenderer> charts = Query<IChartRenderer>(layer, IID_IChartRenderer))
                charts->ResetCharts();
        } catch (...) {
        }
    }
    m_queue.Empty();
    if (mapSystem) mapSystem->ReleaseBuffers();
    return result;
}

int CGeoMap::RunPasses(SLayerDrawContext& context, const std::vector<ComPtr<ICLayer>>& layers, int prePass) {
    CDrawDC* surface = context.surface;
    IDrawBreaker* breaker = context.breaker;

    DRect drawExtent = m_scaler.GetFittedExtent();
    if (drawExtent.IsEmpty()) {
        ZoomFull();
        drawExtent = m_scaler.GetFittedExtent();
    }
    context.drawExtent = drawExtent;
    const double margin = kPointMarginPixels * m_scaler.GetUnitsPerPixel();
    const DRect inflated(drawExtent.xmin - margin, drawExtent.ymax + margin, drawExtent.xmax + margin,
                         drawExtent.ymin - margin);

    std::unique_ptr<ILabeler> labeler = CreateLabeler();
    if (labeler && !labeler->Init(context.deviceRect, kLabelBlockSize)) return 0;

    // Labels of point layers first, so every other layer's labels avoid
    // them.
    if (prePass) {
        context.drawExtent = inflated;
        for (const ComPtr<ICLayer>& layer : layers) {
            ComPtr<ILayer> inner = Query<ILayer>(layer, IID_ILayer);
            if (!inner || !IsPointKind(inner->GetShapeKind()) || !AreLabelsVisibleAtScale(layer.get())) continue;
            VARIANT_BOOL showLabels = VARIANT_FALSE;
            if (FAILED(layer->get_ShowLabels(&showLabels)) || !showLabels) continue;
            const ComPtr<IRenderer> renderer = Query<IRenderer>(layer, IID_IRenderer);
            // The charts are collected here only so that the labels keep
            // clear of them; the main pass collects them again to draw.
            const ComPtr<IChartRenderer> charts = Query<IChartRenderer>(layer, IID_IChartRenderer);
            context.renderer = renderer.get();
            context.chartRenderer = charts.get();
            context.drawFeatures = 0;
            inner->Draw(&context, labeler.get());
            context.renderer = nullptr;
            context.chartRenderer = nullptr;
            context.drawFeatures = 1;
            if (renderer) renderer->ClearStyleCache();
            if (charts) charts->ResetCharts();
            if (breaker && breaker->ShouldBreak()) return 0;
        }
        context.drawExtent = drawExtent;
    }

    std::unique_ptr<MapImage> offscreen;
    const bool ownBitmap = m_image && surface->GetImage() == m_image.get();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const ComPtr<ICLayer>& layer = *it;
        ComPtr<ILayer> inner = Query<ILayer>(layer, IID_ILayer);
        if (!inner || !IsLayerVisibleAtScale(layer.get())) continue;
        context.surface = surface;
        context.drawFeatures = 1;
        {
            const ShowLabelsRestorer restoreLabels(inner.get());
            const int kind = inner->GetShapeKind();
            if ((prePass && IsPointKind(kind)) || !AreLabelsVisibleAtScale(layer.get())) inner->SetShowLabels(0);

            double opacity = 1.0;
            if (FAILED(layer->get_Opacity(&opacity))) opacity = 1.0;
            if (opacity == 0.0) context.drawFeatures = 0;
            // Blending is defined for the Map's own bitmap; drawn into a
            // foreign surface such a layer is drawn opaque.
            std::unique_ptr<OpacityScope> blend;
            if (opacity > 0.0 && opacity < 1.0 && ownBitmap) {
                if (!offscreen) {
                    offscreen = std::make_unique<MapImage>(m_image->GetBitsPerPixel());
                    if (!offscreen->Create(m_width, m_height)) throw CMemoryException();
                }
                blend = std::make_unique<OpacityScope>(surface, m_image.get(), offscreen.get());
            }

            context.drawExtent = IsPointKind(kind) ? inflated : drawExtent;
            if (kind == kImageLayerShapeKind) {
                inner->Draw(&context, labeler.get());
            } else {
                const ComPtr<IRenderer> renderer = Query<IRenderer>(layer, IID_IRenderer);
                const ComPtr<IChartRenderer> charts = Query<IChartRenderer>(layer, IID_IChartRenderer);
                context.renderer = renderer.get();
                context.chartRenderer = charts.get();
                inner->Draw(&context, labeler.get());
                context.renderer = nullptr;
                context.chartRenderer = nullptr;
                VARIANT_BOOL immediately = VARIANT_FALSE;
                if (SUCCEEDED(layer->get_DrawLabelsImmediately(&immediately)) && immediately)
                    inner->DrawLabels(surface);
                if (renderer) renderer->ClearStyleCache();
            }
            if (blend) blend->Blend(opacity);
        }
        context.drawExtent = drawExtent;
        context.drawFeatures = 1;
        if (breaker && breaker->ShouldBreak()) return 0;
    }
    offscreen.reset();

    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (ComPtr<IChartRenderer> charts = Query<IChartRenderer>(*it, IID_IChartRenderer)) charts->DrawCharts(surface);
    }
    // Labels of layers that did not draw them at once.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        ComPtr<ILayer> inner = Query<ILayer>(*it, IID_ILayer);
        if (inner && IsLayerVisibleAtScale(it->get()) && inner->GetVisible()) inner->DrawLabels(surface);
    }
    m_queue.Draw(&context, 0);
    if (ComPtr<ICalloutList> callouts = m_callouts.query<ICalloutList>(IID_ICalloutList))
        PlaceAndDrawCallouts(surface, context.deviceRect, context.drawExtent, context.scaler, callouts.get());
    m_queue.Draw(&context, 1);
    return 1;
}

void CGeoMap::DrawInto(CDrawDC* surface, int x, int y) {
    // A Map already drawing (two Maps drawing each other) leaves the
    // picture alone.
    if (!surface || m_drawing) return;
    HDC hdc = surface->GetSafeHdc();
    if (!hdc) return;
    POINT origin{0, 0};
    OffsetViewportOrgEx(hdc, x, y, &origin);
    const RECT all{0, 0, m_width, m_height};
    const COLORREF previousBack = GetBkColor(hdc);
    FillSolidRect(hdc, &all, static_cast<COLORREF>(m_backColor));
    SetBkColor(hdc, previousBack);

    HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
    const int hadClip = savedClip ? GetClipRgn(hdc, savedClip) : 0;
    IntersectClipRect(hdc, 0, 0, m_width, m_height);
    try {
        DrawPasses(surface, nullptr, 1);
    } catch (...) {
    }
    SelectClipRgn(hdc, hadClip == 1 ? savedClip : nullptr);
    if (savedClip) DeleteObject(savedClip);
    SetViewportOrgEx(hdc, origin.x, origin.y, nullptr);
}

int CGeoMap::DrawBreaker::ShouldBreak() {
    CGeoMap& map = *m_owner;
    if (map.m_abort) return 1;
    if (map.m_refreshCount == 0) return 0;
    if (map.m_breakCounter < map.m_refreshCount) {
        ++map.m_breakCounter;
        return 0;
    }
    map.m_breakCounter = 0;
    // Progress: the picture so far goes to the host's context.
    if (map.m_windowDc && map.HasBitmap())
        BitBlt(map.m_windowDc, 0, 0, map.m_width, map.m_height, map.m_image->GetDC(), 0, 0, SRCCOPY);
    return map.m_abort;
}

}  // namespace korvel

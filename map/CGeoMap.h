// The Map: the central automation object through which a host builds a map,
// positions its view and asks for images.
//
// The view itself (extents, fitting, zoom limits, scales, rotation) is kept
// by the Map's CScaler; the Map decides when the scaler is asked and what is
// kept around the call. A render draws the background, the back map and the
// layers into the map bitmap, which Image, SaveImage and SaveTempImage free
// after encoding and DrawMapHdc keeps for the next copy.
//
// A Map is used by one thread at a time.
#ifndef KORVEL_MAP_CGEOMAP_H
#define KORVEL_MAP_CGEOMAP_H

#include <korvel/korvel.h>

#include "drawing/image/MapImage.h"
#include "drawing/scaler/CScaler.h"
#include "map/CGeometryLayer.h"
#include "map/ICMapProxy.h"
#include "map/IGeometryObject.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class CDrawDC;
struct ICoordSys;
struct ILayer;
struct IShape;
struct SLayerDrawContext;

class CGeoMap final : public CDispatchObject<CGeoMap, ICMap> {
public:
    static constexpr const CLSID& kClassId = CLSID_Map;

    CGeoMap();
    ~CGeoMap();

    bool QueryPrivateInterface(REFIID riid, void** object);

    // Layer list (other members of the list are built with the layers).
    HRESULT get_Layer(VARIANT index, ICLayer** pVal) override;
    HRESULT get_LayerCount(int32_t* pVal) override;
    HRESULT AddLayerEx(VARIANT source, VARIANT_BOOL setInitExtent, VARIANT_BOOL* result) override;
    HRESULT AddLayer(VARIANT source, VARIANT_BOOL* result) override;
    HRESULT AddLayerEnc(VARIANT source, BSTR password, VARIANT_BOOL* result) override;
    HRESULT RemoveLayer(int32_t index) override;
    HRESULT MoveLayer(int32_t From, int32_t To) override;
    HRESULT RemoveAllLayers() override;
    HRESULT RemoveLayerByID(ICLayer* layer) override;
    HRESULT IsLayerVisible(VARIANT layer, VARIANT_BOOL* result) override;
    HRESULT get_FileError(BSTR* pVal) override;
    HRESULT Dispose() override;

    // Properties.
    HRESULT get_BackColor(int32_t* pVal) override;
    HRESULT put_BackColor(int32_t newVal) override;
    HRESULT get_Width(int32_t* pVal) override;
    HRESULT put_Width(int32_t newVal) override;
    HRESULT get_Height(int32_t* pVal) override;
    HRESULT put_Height(int32_t newVal) override;
    HRESULT get_ImageFormat(::eImageFormat* pVal) override;
    HRESULT put_ImageFormat(::eImageFormat newVal) override;
    HRESULT get_JPEGCompression(int32_t* pVal) override;
    HRESULT put_JPEGCompression(int32_t newVal) override;
    HRESULT get_Interlaced(VARIANT_BOOL* pVal) override;
    HRESULT put_Interlaced(VARIANT_BOOL newVal) override;
    HRESULT get_Callouts(ICallouts** pVal) override;
    HRESULT get_DrawingUnits(eDrawingUnits* pVal) override;
    HRESULT put_DrawingUnits(eDrawingUnits newVal) override;
    HRESULT get_SmoothingMode(eSmoothingMode* pVal) override;
    HRESULT put_SmoothingMode(eSmoothingMode newVal) override;
    HRESULT get_FontQuality(::eFontQuality* pVal) override;
    HRESULT put_FontQuality(::eFontQuality newVal) override;
    HRESULT get_DrawBackColor(VARIANT_BOOL* pVal) override;
    HRESULT put_DrawBackColor(VARIANT_BOOL newVal) override;
    HRESULT get_BackMap(ICMap** pVal) override;
    HRESULT putref_BackMap(ICMap* newVal) override;
    HRESULT get_RefreshCount(int32_t* pVal) override;
    HRESULT put_RefreshCount(int32_t newVal) override;
    HRESULT get_MapHdc(intptr_t* pVal) override;
    HRESULT get_ImageOpacity(double* pVal) override;
    HRESULT put_ImageOpacity(double newVal) override;
    HRESULT get_Rotation(double* pVal) override;
    HRESULT put_Rotation(double newVal) override;
    HRESULT get_IsAnythingPainted(VARIANT_BOOL* pVal) override;
    HRESULT FillBackColor() override;
    HRESULT SetProp(int32_t code, double value) override;
    HRESULT GetProp(int32_t code, double* result) override;

    // View.
    HRESULT get_Extent(IRectangle** pVal) override;
    HRESULT putref_Extent(IRectangle* newVal) override;
    HRESULT get_FullExtent(IRectangle** pVal) override;
    HRESULT putref_FullExtent(IRectangle* newVal) override;
    HRESULT CenterAt(IPoint* point) override;
    HRESULT ZoomIn(IPoint* point) override;
    HRESULT ZoomOut(IPoint* point) override;
    HRESULT ZoomFull() override;
    HRESULT ZoomScale(IPoint* point, double scale) override;
    HRESULT get_MapScale(double* pVal) override;
    HRESULT put_MapScale(double newVal) override;
    HRESULT SetCachedLayersExtent(IRectangle* extent) override;
    HRESULT UseMapCenterInScaleCalculation(VARIANT_BOOL value) override;

    // Units and conversions.
    HRESULT get_MapUnit(eMeasureUnit* pVal) override;
    HRESULT put_MapUnit(eMeasureUnit newVal) override;
    HRESULT get_CoordinateSystem(ICoordSystem** pVal) override;
    HRESULT putref_CoordinateSystem(ICoordSystem* newVal) override;
    HRESULT ToMapPoint(int32_t X, int32_t Y, IPoint** result) override;
    HRESULT FromMapPoint(IPoint* point, VARIANT* X, VARIANT* Y) override;
    HRESULT MeasureDistance(IPoint* point1, IPoint* point2, double* result) override;
    HRESULT ToMapDistance(int32_t pixels, double* result) override;
    HRESULT ConvertDegrees(IPoint* point1, IPoint* point2, double* result) override;
    HRESULT CalculateScale(double mapWidth, eMeasureUnit unit, int32_t imageWidth, double* result) override;
    HRESULT ConvertDistance(double distance, eMeasureUnit from, eMeasureUnit to, double* result) override;

    // Output and identification.
    HRESULT get_Image(VARIANT* pVal) override;
    HRESULT SaveImage(BSTR Filename, VARIANT_BOOL* result) override;
    HRESULT SaveTempImage(BSTR tempDir, BSTR* result) override;
    HRESULT DrawMapHdc(intptr_t hdc, int32_t X, int32_t Y, VARIANT_BOOL repaint) override;
    HRESULT Identify(IPoint* point, int32_t distance, IRecordset** result) override;

    // Queued drawing items.
    HRESULT DrawPoint(double X, double Y, ISymbol* symbol) override;
    HRESULT DrawRectangle(double Left, double Top, double Right, double Bottom, ISymbol* symbol) override;
    HRESULT DrawLine(double x1, double y1, double x2, double y2, ISymbol* symbol) override;
    HRESULT DrawEllipse(double Left, double Top, double Right, double Bottom, ISymbol* symbol) override;
    HRESULT DrawString(double X, double Y, BSTR strText, ICFont* font) override;
    HRESULT DrawShape(IDispatch* shape, ISymbol* symbol) override;
    HRESULT DrawLabel(BSTR Text, IDispatch* Shape, ICFont* font) override;
    HRESULT DrawLabelEx(BSTR Text, IDispatch* Shape, ICFont* font, int32_t symbolSize) override;
    HRESULT DrawLegend(ILegend* legend, int32_t X, int32_t Y) override;
    HRESULT DrawMap(ICMap* map, int32_t X, int32_t Y) override;

    // Internal operations for the layer list, the layers and the proxy.
    CScaler& GetScaler() { return m_scaler; }
    ICMapProxy* GetProxy() { return m_proxy.get(); }
    std::vector<ComPtr<ICLayer>>& GetLayers() { return m_layers; }
    CGeometryLayer& GetQueue() { return m_queue; }
    // The full extent: the host's FullExtent, else the union of the layers'
    // extents (in the Map's coordinate system), the queued items' and the
    // cached-layers extent.
    DRect ComputeFullExtent();
    // The full extent becomes the scaler's full and visible extent.
    void ZoomFullStep();
    bool IsViewSetByHost() const { return m_viewSetByHost != 0; }
    bool IsLayerVisibleAtScale(ICLayer* layer);
    bool AreLabelsVisibleAtScale(ICLayer* layer);
    // The map's own coordinate system with one reference, or null.
    ICoordSys* GetMapCoordSys();
    // What a layer's change of coordinate system does to the view.
    void OnLayerCoordSysChanged();
    // Map units per pixel (ToMapDistance(1)).
    double GetPixelSize() { return m_scaler.GetUnitsPerPixel(); }

private:
    // IGeometryObject of the Map: its IUnknown is the Map's.
    class GeometryObject final : public IGeometryObject {
    public:
        explicit GeometryObject(CGeoMap* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return m_owner->QueryInterface(riid, object); }
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        void Draw(CDrawDC* surface, int x, int y) override { m_owner->DrawInto(surface, x, y); }

    private:
        CGeoMap* m_owner;
    };

    // There is no keyboard queue to read: the breaker only counts calls and
    // shows progress in the host's context; it stops a render only when
    // its abort flag is set.
    class DrawBreaker final : public IDrawBreaker {
    public:
        explicit DrawBreaker(CGeoMap* owner) : m_owner(owner) {}
        int ShouldBreak() override;

    private:
        CGeoMap* m_owner;
    };

    // The add of AddLayer, AddLayerEx and AddLayerEnc: true when a layer
    // was added; any failure leaves the list, the view and the counter as
    // they were.
    bool AddLayerFrom(const VARIANT& source, const std::u16string& password, bool setInitExtent);

    // Queued drawing items: a shape with the symbol's drawer for the kind,
    // and an object that draws itself at a pixel. Nothing is queued when
    // the symbol gives no drawer or the object does not draw itself.
    HRESULT QueueShape(int drawerKind, ComPtr<IShape> shape, ISymbol* symbol);
    HRESULT QueueObject(IUnknown* object, int32_t X, int32_t Y);

    // Rendering. A size that cannot be drawn is refused before anything
    // is drawn: Render throws.
    void Render(IDrawBreaker* breaker);
    // Whether a picture of the Map's size can be drawn and encoded in
    // `format` (-1: not encoded). When not, the thread's error info says
    // why, and the output fails as it fails for any other reason.
    bool PictureFits(int format, bool inMemory) const;
    int DrawPasses(CDrawDC* surface, IDrawBreaker* breaker, int prePass);
    int RunPasses(SLayerDrawContext& context, const std::vector<ComPtr<ICLayer>>& layers, int prePass);
    void DrawInto(CDrawDC* surface, int x, int y);
    bool HasBitmap() const { return m_image && m_image->GetDC(); }
    // The bitmap is gone for the host (MapHdc reads null); its pixels are
    // kept aside for the next render of the same size, so that rendering
    // image after image does not map fresh memory every time.
    void ReleaseBitmap() {
        if (m_image) m_spareImage = std::move(m_image);
    }
    // The kept pixels as a new (white) map bitmap when they fit the size
    // and depth, else null. With `backColourFollows` the white is left
    // out: the back colour is about to fill the same pixels.
    std::unique_ptr<MapImage> TakeSpareBitmap(int bitsPerPixel, bool backColourFollows);
    // Copies the output settings into the map image before encoding.
    void PrepareImageForOutput();
    bool SaveImageTo(std::u16string_view path);

    ComPtr<IPoint> NewPoint(double x, double y);
    ComPtr<IRectangle> NewRectangle(const DRect& rect);
    DRect ReadRectangle(IRectangle* rect);
    CPointFloat64 ReadPoint(IPoint* point);

    int32_t m_backColor = 0xFFFFFF;
    int32_t m_width = 500;
    int32_t m_height = 400;
    CScaler m_scaler;
    int32_t m_layerCounter = 1;
    int32_t m_viewSetByHost = 0;
    int32_t m_drawBackColor = 1;
    double m_imageOpacity = 1.0;
    int32_t m_painted = 0;
    std::vector<ComPtr<ICLayer>> m_layers;
    ComPtr<ICallouts> m_callouts;
    ComPtr<ICMap> m_backMap;
    CGeometryLayer m_queue;
    int32_t m_drawingUnits = 0;
    // The map bitmap, with the encoder settings kept beside it: the image
    // is remade whenever the render needs another size or depth.
    std::unique_ptr<MapImage> m_image;
    std::unique_ptr<MapImage> m_spareImage;
    int m_imageFormat = mcJPEG;
    int m_jpegQuality = 80;
    int m_interlaced = 0;
    int m_imageResolution = -1;
    ComPtr<CMapProxy> m_proxy;
    ComPtr<ICoordSystem> m_coordSystem;
    int32_t m_outputResolution = 72;
    DRect m_hostFullExtent;
    DRect m_cachedLayersExtent;
    int32_t m_smoothingMode = 1;
    int32_t m_fontQuality = 2;
    // Breaker state.
    int32_t m_abort = 0;
    HDC m_windowDc = nullptr;
    int32_t m_breakCounter = 0;
    int32_t m_refreshCount = 10000;
    std::u16string m_fileError;
    // Set while the Map draws its passes: a Map drawn inside a picture that
    // it draws itself (two Maps that draw each other) draws nothing the
    // second time instead of recursing without end.
    bool m_drawing = false;

    GeometryObject m_geometryObject{this};
    DrawBreaker m_breaker{this};
};

// A new Map with one reference, or null when memory ran out.
IDispatch* CreateMapObject();

}  // namespace korvel

#endif

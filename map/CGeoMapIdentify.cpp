// Identify: the records of the first layer, from the top, that has a hit
// around a map point.
#include "map/CGeoMap.h"

#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

constexpr int kImageLayer = 3;  // mcImageLayer
// Without a distance the tolerance is the layer's symbol size plus this.
constexpr int kSymbolMargin = 4;

// Gives 0 when the layer has no symbol or cannot return it, which leaves Identify with the margin
// alone.
int SymbolSize(ICLayer* layer) {
    ComPtr<ISymbol> symbol;
    int32_t size = 0;
    if (SUCCEEDED(layer->get_Symbol(symbol.put())) && symbol) symbol->get_Size(&size);
    return size;
}

}  // namespace

// No hit is a success: the result is S_OK with a null recordset. On a hit the caller receives the
// reference to the records.
HRESULT CGeoMap::Identify(IPoint* point, int32_t distance, IRecordset** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (!point) return E_INVALIDARG;
    return Guarded([&] {
        const CPointFloat64 at = ReadPoint(point);
        // The copy holds a reference to each layer, so a change to m_layers during the searches
        // cannot upset the loop.
        const std::vector<ComPtr<ICLayer>> layers = m_layers;
        for (const ComPtr<ICLayer>& layer : layers) {
            // A failure in one layer only passes it over.
            try {
                eLayerType type = mcPointLayer;
                if (FAILED(layer->get_LayerType(&type)) || type == kImageLayer) continue;
                if (!IsLayerVisibleAtScale(layer.get())) continue;
                // Zero and negative distances select the default: symbol size 3 gives 3 + 4 = 7
                // pixels, which at 0.5 units per pixel is a tolerance of 3.5 map units.
                const int pixels = distance > 0 ? distance : SymbolSize(layer.get()) + kSymbolMargin;
                double tolerance = pixels * m_scaler.GetUnitsPerPixel();

                ComPtr<IPoint> searchPoint(point);
                ComPtr<ICoordSystem> layerSystem;
                layer->get_CoordinateSystem(layerSystem.put());
                // The point is transformed only if both the Map and the layer have a coordinate
                // system; otherwise the host's point is searched as it stands.
                if (m_coordSystem && layerSystem) {
                    ComPtr<IPoint> transformed;
                    if (FAILED(layerSystem->TransformPoint(m_coordSystem.get(), at.x, at.y, transformed.put())) ||
                        !transformed)
                        continue;
                    searchPoint = transformed;
                    eMeasureUnit mapUnit = mcDegree, layerUnit = mcDegree;
                    // The tolerance has to follow the point into the layer's units, since the
                    // search compares it with the layer's own coordinates.
                    if (SUCCEEDED(m_coordSystem->get_Unit(&mapUnit)) && SUCCEEDED(layerSystem->get_Unit(&layerUnit)))
                        tolerance = m_scaler.ConvertDistance(tolerance, mapUnit, layerUnit);
                }

                ComPtr<IRecordset> records;
                // Stays a failure for layer types neither branch handles, so they are passed over.
                // Polygon layers are searched by containment and ignore the tolerance.
                HRESULT hr = E_FAIL;
                if (type == mcPointLayer || type == mcLineLayer)
                    hr = layer->SearchByDistanceEx(searchPoint.get(), tolerance, mcIntersect, nullptr, VARIANT_TRUE,
                                                   records.put());
                else if (type == mcPolygonLayer)
                    hr = layer->SearchShape(searchPoint.get(), mcPointInPolygon, nullptr, records.put());
                if (FAILED(hr) || !records) continue;
                // Starts as true, so a recordset counts as a hit only when get_EOF succeeds and
                // reports a record.
                VARIANT_BOOL eof = VARIANT_TRUE;
                if (SUCCEEDED(records->get_EOF(&eof)) && !eof) {
                    *result = records.detach();
                    return S_OK;
                }
            } catch (...) {
            }
        }
        return S_OK;
    });
}

}  // namespace korvel

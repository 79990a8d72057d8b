/*
 * Draws one vector layer from a data source and places its labels. Draw searches the source with
 * the visible extent, converted to the layer's coordinate system, then takes each record through
 * filters, style, conversion to the map's system, painting, chart and label. Labels are only
 * placed there and kept in m_labels; DrawLabels paints them later, and EndRender drops them
 * together with the cursor kept for point layers. Adding or removing relates replaces m_source, so
 * it drops that cursor too.
 */
#include "map/CLayerImp.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/ISearchRegion.h"
#include "datasources/SearchArgs.h"
#include "datasources/ado/CADODS.h"
#include "datasources/relate/CRelDS.h"
#include "datasources/expression/TranslateExpression.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/IDrawer.h"
#include "drawing/IScaler.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/text/CTrueFont.h"
#include "geometry/FiniteRect.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/shape/CShapeImpl.h"
#include "labels/ILabeler.h"
#include "map/IGeometryObject.h"
#include "map/IRenderer.h"
#include "map/ShapeToScreen.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

constexpr int kLabelGap = 1;
// Polygons labelled at the centre of their shape.
constexpr int kLabelAtShapeCentre = 16;
constexpr int kShieldStyle = 3;

// Kinds 0 and 3 take the point path in Draw: the cursor may be reused, and a label needs the whole
// screen box inside the device.
bool IsPointKind(int kind) { return kind == 0 || kind == 3; }

// Touching edges meet, so a point on the border of the extent or a line without width is kept.
bool Meets(const DRect& a, const DRect& b) {
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Releases the references a renderer put into a record's style.
struct StyleHolder {
    // One holder lives per record, so each continue or throw in Draw's loop gives the references
    // back.
    SFeatureStyle style;
    ~StyleHolder() {
        if (style.drawer) style.drawer->Release();
        if (style.shieldDrawer) style.shieldDrawer->Release();
        if (style.labelFont) style.labelFont->Release();
    }
};

// The drawer attached to the surface for a run of records; a new drawer
// detaches the previous one first.
class BoundDrawer {
public:
    explicit BoundDrawer(CDrawDC* surface) : m_surface(surface) {}
    ~BoundDrawer() { Unbind(); }
    BoundDrawer(const BoundDrawer&) = delete;
    BoundDrawer& operator=(const BoundDrawer&) = delete;

    // False when the drawer cannot be attached.
    bool Bind(IDrawer* drawer) {
        // Records in a row with the same drawer share one attach. The comparison is sound because
        // m_drawer holds a reference: the bound drawer cannot be freed and its address reused
        // after the record's style is released.
        if (drawer == m_drawer.get()) return true;
        Unbind();
        // No drawer is a success with nothing bound, so a record without a symbol can still get a
        // chart.
        if (!drawer) return true;
        if (!drawer->GetDCInit()->Attach(m_surface)) return false;
        // Set only after Attach succeeded, so Unbind does not detach a drawer that was never
        // attached.
        m_drawer = ComPtr<IDrawer>(drawer);
        return true;
    }
    void Unbind() {
        if (m_drawer) m_drawer->GetDCInit()->Detach(m_surface);
        m_drawer = nullptr;
    }

private:
    CDrawDC* m_surface;
    ComPtr<IDrawer> m_drawer;
};

}  // namespace

// The vertical offset is half the line's width while the line is clearly thinner than the text,
// and otherwise depends on the text height alone. For text 12 high, a width of 2 gives -1, 6 gives
// -3, and 10 or more gives -5.
POINT CLayerImp::LineLabelOffset(int lineWidth, int textHeight) {
    if (lineWidth < textHeight - 2) return lineWidth < 3 ? POINT{0, -1} : POINT{0, -(lineWidth / 2)};
    return POINT{0, 1 - textHeight / 2};
}

// Leaves a margin round the text but does not go below the shield's own size. Text of 40 by 10 on
// a shield of 32 by 32 gives 60 by 32: the width comes from 1.5 * 40, the height from the shield,
// since 1.4 * 10 is only 14.
SIZE CLayerImp::ShieldLabelBox(SIZE text, SIZE shield) {
    return SIZE{std::max<LONG>(shield.cx, static_cast<LONG>(1.5 * text.cx)),
                std::max<LONG>(shield.cy, static_cast<LONG>(1.4 * text.cy))};
}

ILayer* CreateVectorLayer(IGeoDS* source, int id) {
    try {
        auto* layer = new CLayerImp(source);
        // This reference belongs to the caller, who releases the layer.
        layer->AddRef();
        layer->SetID(id);
        return layer;
    } catch (...) {
        return nullptr;
    }
}

CLayerImp::CLayerImp(IGeoDS* source) : m_source(source) {}

CLayerImp::~CLayerImp() = default;

int CLayerImp::GetDataSourceType() { return m_source ? m_source->GetSourceKind() : 0; }

// Without a source the answer is -1, because 0 is a real kind.
int CLayerImp::GetShapeKind() { return m_source ? m_source->GetShapeKind() : -1; }

int CLayerImp::GetExtent(DRect* extent) {
    if (!m_source || !extent || !m_source->GetExtent(extent)) return 0;
    // A source's NaN or infinite extent has no place on the map.
    if (IsFiniteRect(*extent)) return 1;
    // The source has already written into the caller's rectangle, so it is emptied too and no NaN
    // is left for a caller that ignores the result.
    extent->SetEmpty();
    return 0;
}

// Hands out a counted reference, which the caller releases. After a relate this is the relate
// source, not the one the layer was made with.
int CLayerImp::GetDataSource(IGeoDS** source) {
    if (!m_source || !source) return 0;
    *source = ComPtr<IGeoDS>(m_source).detach();
    return 1;
}

int CLayerImp::SetCoordSys(ICoordSys* system) { return m_source ? m_source->SetCoordSys(system) : 0; }

ICoordSys* CLayerImp::GetCoordSys() { return m_source ? m_source->GetCoordSys() : nullptr; }

void CLayerImp::SetLabelField(const char16_t* field) {
    try {
        m_label.SetFieldName(field ? field : u"");
    } catch (...) {
    }
}

void CLayerImp::GetLabelField(IString* field) {
    if (field) field->SetText(m_label.FieldName().c_str());
}

void CLayerImp::SetLabelExpression(const char16_t* expression) {
    try {
        m_label.SetExpression(expression ? expression : u"");
    } catch (...) {
    }
}

void CLayerImp::GetLabelExpression(IString* expression) {
    if (expression) expression->SetText(m_label.ExpressionText().c_str());
}

// The first relate puts a relate source over the layer's own; a refused
// first relate leaves the layer as it was.
template <class Join>
int CLayerImp::Relate(Join&& join) {
    try {
        if (!m_source) return 0;
        // Later relates join the relate source already in place. A new one stays in this local
        // until the join succeeds, so a refusal drops it without touching the members.
        ComPtr<CRelDS> relates = m_relates;
        if (!relates && !CreateRelateSource(m_source.get(), relates.put())) return 0;
        if (!join(relates.get())) return 0;
        m_relates = relates;
        m_source = ComPtr<IGeoDS>(relates.get());
        // The kept cursor was opened before this relate existed, so the next Draw has to search
        // again.
        m_keptCursor = nullptr;
        m_keptExtent.SetEmpty();
        return 1;
    } catch (...) {
        return 0;
    }
}

int CLayerImp::AddRelate(const char16_t* field, const char16_t* otherField, IGeoDS* other) {
    // Only an ADO source can be related this way; a null argument fails the cast too and answers
    // 0.
    auto* table = dynamic_cast<CADODS*>(other);
    if (!table) return 0;
    return Relate([&](CRelDS* relates) { return relates->AddRelate(field, otherField, table); });
}

int CLayerImp::AddRelateTable(const char16_t* field, const char16_t* otherField, ITableReader* table) {
    // Owns the reader from the first line, so it is freed even when Relate refuses before calling
    // the join. The join runs at most once, which makes moving the reader out of the capture
    // sound.
    TableReaderPtr reader(table);
    return Relate([&](CRelDS* relates) { return relates->AddRelateDT(field, otherField, std::move(reader)); });
}

void CLayerImp::RemoveRelates() {
    if (!m_relates) return;
    ComPtr<IGeoDS> base;
    m_relates->RemoveRelates();
    // The base source has to be fetched before m_relates is let go below. If none is given,
    // m_source stays on the relate source, now without relates.
    if (m_relates->GetBaseSource(base.put()) && base) m_source = base;
    m_relates = nullptr;
    m_keptCursor = nullptr;
    m_keptExtent.SetEmpty();
}

// The kept cursor is meant for repeated draws within one render; left in place, a later Draw with
// the same extent would read from it instead of searching.
void CLayerImp::EndRender() {
    m_labels = nullptr;
    m_keptCursor = nullptr;
    m_keptExtent.SetEmpty();
}

void CLayerImp::SetFilterShape(ISearchRegion* region, int method) {
    m_filterRegion = ComPtr<ISearchRegion>(region);
    // Removing the region leaves the method alone, since IsFilteredOut reads it only when there is
    // a region.
    if (region) m_filterMethod = method;
}

void CLayerImp::SetFilterExpression(const char16_t* expression) {
    try {
        // Null and empty text both clear the filter, so IsFilteredOut finds no expression to
        // evaluate.
        if (expression && *expression) {
            m_filter.SetExpression(expression);
        } else {
            m_filter.SetFieldName(u"");
            m_filter.Clear();
        }
    } catch (...) {
    }
}

void CLayerImp::Close() {
    if (m_source) m_source->Close();
    m_label.Clear();
}

void CLayerImp::DrawLabels(CDrawDC* surface) {
    if (!m_visible || !m_showLabels || !m_labels) return;
    // The local takes the array over and releases it after painting, so one set of labels is
    // painted once.
    const ComPtr<ILabelArray> labels = std::move(m_labels);
    labels->Draw(surface);
}

// Run by Draw before the search, to decide whether the layer has labels at all. An expression wins
// over a field name. The index is reset first so that ReadLabelText cannot use one left from an
// earlier field or source.
bool CLayerImp::ResolveLabelField() {
    m_labelFieldIndex = -1;
    if (!m_showLabels) return false;
    if (m_label.HasExpression()) return true;
    if (!m_source) return false;
    m_labelFieldIndex = LookUpField(m_source->GetFieldDesc(), m_label.FieldName());
    return m_labelFieldIndex >= 0;
}

// A record must pass both filters. Method 0 asks for a shape inside the region, any other value
// for one that intersects it. The expression is tested only when attributes could be read.
bool CLayerImp::IsFilteredOut(IShape* shape, IShapeAttr* attributes) {
    if (shape && m_filterRegion) {
        const int passes =
            m_filterMethod ? m_filterRegion->IntersectsShape(shape) : m_filterRegion->ContainsShape(shape);
        if (!passes) return true;
    }
    if (m_filter.HasExpression() && attributes) {
        int result = 0;
        // An expression that cannot be evaluated for a record hides it, just as a false result
        // does.
        if (!m_filter.EvaluateBool(attributes, &result) || !result) return true;
    }
    return false;
}

bool CLayerImp::ReadLabelText(IShapeAttr* attributes, CIStr* text) {
    if (!attributes) return false;
    if (m_label.HasExpression()) return m_label.EvaluateString(attributes, text) != 0;
    return m_labelFieldIndex >= 0 && attributes->GetString(m_labelFieldIndex, text) != 0;
}

int CLayerImp::Draw(SLayerDrawContext* context, ILabeler* labeler) {
    // A hidden layer is a success; 0 is left for missing parts and failures.
    if (!m_visible) return 1;
    if (!m_source || !context || !context->surface || !context->scaler) return 0;
    CDrawDC* surface = context->surface;
    IScaler* scaler = context->scaler;
    const int kind = m_source->GetShapeKind();

    DRect extent = context->drawExtent;
    // On a rotated map the draw extent does not describe what the view covers, so the scaler is
    // asked for the visible extent.
    if (scaler->IsRotated()) scaler->GetVisibleExtent(&extent);
    // Saved in map units before the next step converts the extent to the layer's system. The test
    // of a polygon's centre needs this version, because it works on the converted shape.
    const DRect mapExtent = extent;
    ICoordSys* layerSystem = m_source->GetCoordSys();
    TransformRectBetween(context->coordSys, layerSystem, &extent);
    const double scale = scaler->GetScale();

    SIZE chartSize{0, 0};
    if (context->chartRenderer) context->chartRenderer->GetChartSize(&chartSize);
    const bool labels = labeler && ResolveLabelField();
    // Attributes are fetched per record only when a label, a style rule, a chart or the filter
    // expression will read them.
    const bool needAttributes = labels || (context->renderer && context->renderer->HasStyleRules()) ||
                                context->chartRenderer || m_filter.HasExpression();
    if (!labels && context->drawFeatures == 0) return 1;
    if (labeler) {
        labeler->SetAllowDuplicates(m_duplicateLabels);
        labeler->SetLabelStyle(m_labelStyle);
    }

    ComPtr<IRecset> cursor;
    // Lines and polygons are searched anew at every draw. Point layers keep their cursor and reuse
    // it only when the extent is exactly equal, so a pan or zoom searches again; MoveFirst in the
    // loop rewinds it.
    if (!IsPointKind(kind)) {
        m_keptCursor = nullptr;
        m_keptExtent.SetEmpty();
        if (!m_source->SearchRectForDraw(extent, cursor.put()) || !cursor) return 0;
    } else if (m_keptCursor && extent == m_keptExtent) {
        cursor = m_keptCursor;
    } else {
        m_keptCursor = nullptr;
        try {
            ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
            region->Init(extent);
            const SearchArgs args(region.get(), SearchArgs::kIntersect);
            // A source that refuses the region search is asked again with the plain rectangle. An
            // exception skips that second try and leaves no cursor.
            if (!m_source->SearchRegion(args, cursor.put()) || !cursor) {
                cursor = nullptr;
                if (!m_source->SearchRect(extent, cursor.put())) cursor = nullptr;
            }
        } catch (...) {
            cursor = nullptr;
        }
        if (!cursor) return 0;
        m_keptCursor = cursor;
        m_keptExtent = extent;
    }

    int result = 1;
    bool layerBegun = false;
    CScreenShapes deferred;
    {
        BoundDrawer bound(surface);
        try {
            // From here on layerBegun decides, not labels: when the labeler refuses the layer, no
            // label is offered and EndLayer is not called.
            if (labels) layerBegun = labeler->BeginLayer(kind, kLabelGap, m_labelBatchSize) != 0;
            if (context->chartRenderer) context->chartRenderer->BindFields(m_source->GetFieldDesc());

            // On the heap: the labeler holds a reference while it places a
            // label. Kept with the layer, its point buffer stays warm.
            if (!m_screenShape) m_screenShape = ComPtr<CShape32scr>(new CShape32scr);
            const ComPtr<CShape32scr> screenShape = m_screenShape;
            CShape32scr& screen = *screenShape;
            ScreenPointBuffers& buffers = m_screenBuffers;
            ComPtr<CShapeImpl> scratch(new CShapeImpl);
            // Only labels and charts read anchors from the screen shape.
            ScreenShapeOptions screenOptions;
            screenOptions.keepOutsideParts = layerBegun || context->chartRenderer != nullptr;
            const ReleaseTransformBuffers releaseBuffers(context->coordSys);

            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
                // Stopping early is not a failure: the result stays 1, and labels and further
                // passes of the records already read are still finished.
                if (context->breaker && context->breaker->ShouldBreak()) break;
                ComPtr<IShape> shape;
                if (!cursor->GetShape(shape.put(), 0) || !shape) continue;
                const int shapeType = shape->GetShapeType();
                if (shapeType == -1) continue;
                DRect bounds;
                // Both rectangles are in the layer's system, so a record out of view is dropped
                // before the cost of attributes and conversion. A shape without an extent passes
                // here but fails at the second GetExtent.
                if (shape->GetExtent(&bounds) && !Meets(extent, bounds)) continue;

                ComPtr<IShapeAttr> attributes;
                if (needAttributes && !cursor->GetAttributes(attributes.put())) attributes = nullptr;
                if (IsFilteredOut(shape.get(), attributes.get())) continue;

                StyleHolder holder;
                SFeatureStyle& style = holder.style;
                if (context->renderer) {
                    context->renderer->GetFeatureStyle(attributes.get(), shapeType, scale, &style);
                    if (labeler) labeler->SetLabelStyle(style.labelStyle);
                }
                IDrawer* drawer = context->renderer ? style.drawer : nullptr;
                // A throw ends the whole layer with result 0 through the catch below, while
                // continue skips just this record.
                if (!bound.Bind(drawer)) throw 0;

                if (!shape->GetExtent(&bounds)) throw 0;
                // Both are still in the layer's system. Negated, the flag tells ShapeToScreen that
                // the shape reaches past the extent.
                const bool inside = extent.ContainsRect(bounds);

                screen.ResetParts();
                IShape* mapShape = TransformShapeCopy(layerSystem, context->coordSys, shape.get(), scratch.get());
                // When drawFeatures is not 1 the drawer is withheld: the screen parts are still
                // computed for charts and labels, but nothing is painted.
                if (!ShapeToScreen(mapShape, surface, context->deviceRect, scaler,
                                   context->drawFeatures == 1 ? drawer : nullptr, buffers, !inside, screenShape.get(),
                                   screenOptions))
                    continue;

                bool chartAdded = false;
                POINT anchor{0, 0};
                if (context->chartRenderer && screen.GetLabelPoint(&anchor))
                    chartAdded = context->chartRenderer->AddChart(anchor, attributes.get()) != 0;

                if (layerBegun && style.showLabels == 1 && drawer && style.labelFont) {
                    RECT box{0, 0, 0, 0};
                    screen.GetBounds(&box);
                    const RECT& device = context->deviceRect;
                    // A point is labelled only when its screen box lies wholly inside the device.
                    // Lines and polygons qualify even when partly out of view.
                    const bool acceptable = !IsPointKind(kind) || (box.left >= device.left && box.right <= device.right &&
                                                                  box.top >= device.top && box.bottom <= device.bottom);
                    CIStr text;
                    if (acceptable && ReadLabelText(attributes.get(), &text) && !text.Text().empty()) {
                        CTrueFont* font = CTrueFont::FromInterface(style.labelFont);
                        SIZE size{0, 0};
                        // Attached only for measuring. If that fails, the size stays 0 by 0 and
                        // the label is still offered.
                        if (font->Attach(surface)) {
                            size = font->GetTextSize(surface, text.Text());
                            font->Detach(surface);
                        }
                        const int labelStyle = style.labelStyle ? style.labelStyle : m_labelStyle;
                        // Only the two lowest bits choose a shield: styles 3 and 19 both do, 16
                        // does not.
                        const bool shield = (labelStyle & 3) == kShieldStyle;
                        POINT offset{0, 0};
                        if (kind == 1 && !shield) offset = LineLabelOffset(drawer->GetSize().cx, size.cy);
                        labeler->SetMarkerSize(&offset);
                        if (shield) {
                            labeler->SetHorizontal(1);
                            // From here size is the box of the shield rather than of the text, so
                            // the labeler reserves room for the whole sign.
                            if (style.shieldDrawer) size = ShieldLabelBox(size, style.shieldDrawer->GetSize());
                        } else {
                            labeler->SetHorizontal(0);
                        }
                        SIZE symbolSize = drawer->GetSize();
                        bool chartRing = false;
                        // A label has to keep clear of the chart just added. For points the
                        // chart's size replaces the symbol's; for polygons its rectangle, cut to
                        // the device, becomes a temporary part of the screen shape.
                        if (chartAdded) {
                            if (IsPointKind(kind)) {
                                symbolSize = chartSize;
                            } else if (kind == 2) {
                                // Right and bottom are counted from left and top, which keeps odd
                                // sizes whole: a width of 25 at x = 100 runs from 88 to 113.
                                RECT ring{anchor.x - chartSize.cx / 2, anchor.y - chartSize.cy / 2,
                                          anchor.x - chartSize.cx / 2 + chartSize.cx,
                                          anchor.y - chartSize.cy / 2 + chartSize.cy};
                                ring.left = std::max(ring.left, device.left);
                                ring.top = std::max(ring.top, device.top);
                                ring.right = std::min(ring.right, device.right);
                                ring.bottom = std::min(ring.bottom, device.bottom);
                                chartRing = screen.AddRectPart(ring) != 0;
                            }
                        }
                        // Here the whole style value must be 16. The label goes to the shape's own
                        // centre, and a polygon whose centre is out of view gets none.
                        if (kind == 2 && labelStyle == kLabelAtShapeCentre) {
                            CPointFloat64 centre;
                            if (mapShape->GetCenter(&centre) && mapExtent.ContainsPoint(centre)) {
                                POINT point{0, 0};
                                scaler->WorldToDevice(&centre, &point, 1);
                                labeler->AddLabelAtPoint(&point, text.GetText(), &size, style.labelFont,
                                                         symbolSize.cx, symbolSize.cy, style.shieldDrawer);
                            }
                        } else {
                            labeler->AddLabel(screenShape.get(), text.GetText(), &size, style.labelFont, symbolSize.cx,
                                              symbolSize.cy, style.shieldDrawer);
                        }
                        // Taken off again before the shape is queued below, or the further passes
                        // would draw the chart's rectangle as part of the polygon.
                        if (chartRing) screen.RemoveLastPart();
                    }
                }
                if (drawer && context->drawFeatures == 1 && drawer->GetPassCount() > 1) deferred.Add(screenShape.get(), drawer);
            }
        } catch (...) {
            result = 0;
        }
        // Reached after a failure as well, so the last drawer is off the surface before the
        // further passes use it.
        bound.Unbind();
    }

    if (!IsPointKind(kind)) {
        m_keptCursor = nullptr;
        m_keptExtent.SetEmpty();
    }
    // Runs after a failure too, so each BeginLayer that succeeded gets its EndLayer. The labels
    // placed until then wait in m_labels for DrawLabels.
    if (layerBegun) {
        m_labels = nullptr;
        try {
            labeler->EndLayer(m_labels.put());
        } catch (...) {
            m_labels = nullptr;
        }
    }
    // Further passes come after the first pass of all records, so no neighbour's first pass can
    // cover them. A failure here does not change the result.
    try {
        deferred.Draw(surface);
    } catch (...) {
    }
    return result;
}

}  // namespace korvel

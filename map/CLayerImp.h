// The internal layer behind every vector layer of a Map: one data source,
// the label and filter settings, and the draw loop that asks the source for
// the records in view, the renderer for each record's style, converts each
// shape to screen points, draws it and hands its label to the labeler.
//
// Point layers keep the cursor of a draw until EndRender, so the Map's
// label pre-pass and main pass of one render read the source once.
#ifndef KORVEL_MAP_CLAYERIMP_H
#define KORVEL_MAP_CLAYERIMP_H

#include "geometry/common/IString.h"
#include "datasources/expression/FieldOrExpression.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/DRect.h"
#include "map/ILayer.h"
#include "map/ShapeToScreen.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CRelDS;
struct ILabelArray;
struct IShape;
struct IRecset;
struct IShapeAttr;

class CLayerImp final : public CInternalObject<ILayer> {
public:
    // Over `source` (one reference held).
    explicit CLayerImp(IGeoDS* source);
    ~CLayerImp() override;
    CLayerImp(const CLayerImp&) = delete;
    CLayerImp& operator=(const CLayerImp&) = delete;

    int GetDataSourceType() override;
    int GetShapeKind() override;
    int GetExtent(DRect* extent) override;
    int GetDataSource(IGeoDS** source) override;
    int SetCoordSys(ICoordSys* system) override;
    ICoordSys* GetCoordSys() override;
    int Draw(SLayerDrawContext* context, ILabeler* labeler) override;
    void SetVisible(int visible) override { m_visible = visible; }
    int GetVisible() override { return m_visible; }
    void SetShowLabels(int show) override { m_showLabels = show; }
    int GetShowLabels() override { return m_showLabels; }
    void SetLabelStyle(int style) override { m_labelStyle = style; }
    int GetLabelStyle() override { return m_labelStyle; }
    void SetDuplicateLabels(int allow) override { m_duplicateLabels = allow; }
    int GetDuplicateLabels() override { return m_duplicateLabels; }
    void SetLabelField(const char16_t* field) override;
    void GetLabelField(IString* field) override;
    void SetLabelExpression(const char16_t* expression) override;
    void GetLabelExpression(IString* expression) override;
    void SetID(int id) override { m_id = id; }
    void GetID(int* id) override {
        if (id) *id = m_id;
    }
    void DrawLabels(CDrawDC* surface) override;
    // `other` must be an ADO source. The table reader is the layer's from
    // here on, also when the relate is refused.
    int AddRelate(const char16_t* field, const char16_t* otherField, IGeoDS* other) override;
    int AddRelateTable(const char16_t* field, const char16_t* otherField, ITableReader* table) override;
    void RemoveRelates() override;
    void EndRender() override;
    int GetPixelValue(double, double) override { return -1; }
    void SetFilterShape(ISearchRegion* region, int method) override;
    void SetFilterExpression(const char16_t* expression) override;
    void Close() override;

    // How far a line's label is moved off the line, so the text keeps clear
    // of a stroke `lineWidth` pixels wide.
    static POINT LineLabelOffset(int lineWidth, int textHeight);
    // The box a shield label takes: the shield, or the text with room
    // around it, whichever is larger.
    static SIZE ShieldLabelBox(SIZE text, SIZE shield);

    // The label array of the last draw (for tests), or null.
    ILabelArray* GetLabelArray() const { return m_labels.get(); }

private:
    // Resolves the label field at the start of a draw: true when the layer
    // draws labels.
    bool ResolveLabelField();
    // True when the record is left out by the filter region or expression.
    bool IsFilteredOut(IShape* shape, IShapeAttr* attributes);
    // The record's label text; false when it has none.
    bool ReadLabelText(IShapeAttr* attributes, CIStr* text);

    // Runs one join on the relate source (made over the layer's source at
    // the first relate).
    template <class Join>
    int Relate(Join&& join);

    ComPtr<IGeoDS> m_source;
    // The relate source while the layer has relates; m_source is then it.
    ComPtr<CRelDS> m_relates;
    int m_showLabels = 0;
    FieldOrExpression m_label;
    int m_id = 0;
    int m_labelBatchSize = 256;
    int m_visible = 1;
    int m_labelStyle = 1;
    int m_duplicateLabels = 1;
    int m_labelFieldIndex = -1;
    ComPtr<ISearchRegion> m_filterRegion;
    int m_filterMethod = 1;
    FieldOrExpression m_filter;
    ComPtr<ILabelArray> m_labels;
    ComPtr<IRecset> m_keptCursor;
    DRect m_keptExtent;
    // Working memory of the draw loop, kept from draw to draw so that a
    // warm draw allocates nothing in proportion to its shapes.
    ScreenPointBuffers m_screenBuffers;
    ComPtr<CShape32scr> m_screenShape;
};

// A new vector layer over the source with the ID, one reference for the
// caller; null when it cannot be made.
ILayer* CreateVectorLayer(IGeoDS* source, int id);

}  // namespace korvel

#endif

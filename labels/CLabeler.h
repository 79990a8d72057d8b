// The labeler of one render: each labelled layer opens a label layer, hands
// over one request per feature and closes the layer, receiving its label
// array. Requests go to the solver in batches (the last request of a full
// batch solves it before the next starts); earlier batches and layers win.
//
// Single thread: the labeler belongs to one render.
#ifndef KORVEL_LABELS_CLABELER_H
#define KORVEL_LABELS_CLABELER_H

#include "labels/CLabelLayerI.h"
#include "labels/ILabeler.h"

#include <string>
#include <unordered_set>

namespace korvel {

class CLabelArray;
class CLabelObject;
class CLabelSolver;

class CLabeler final : public ILabeler, public CLabelLayerI, public CLabelObjectI {
public:
    static constexpr int kMaxBatchSize = 256;

    CLabeler() = default;
    ~CLabeler() override;
    CLabeler(const CLabeler&) = delete;
    CLabeler& operator=(const CLabeler&) = delete;

    // ILabeler.
    BOOL Init(const RECT& screen, int blockSize) override;
    void SetAllowDuplicates(int allow) override { m_allowDuplicates = allow; }
    void SetAvoidMarkers(int avoid) override { m_avoidMarkers = avoid; }
    void SetLabelStyle(int style) override { m_labelStyle = style; }
    void AddObstacle(const RECT* obstacle) override;
    // The batch size is held to 1 .. 256.
    BOOL BeginLayer(int shapeKind, int gap, int batchSize) override;
    void SetMarkerSize(const POINT* offset) override;
    void SetHorizontal(int horizontal) override;
    BOOL AddLabel(CShape32scr* shape, const char16_t* text, const SIZE* box, ITrueFontOut* font, int symbolWidth,
                  int symbolHeight, IDrawer* shield) override;
    BOOL AddLabelAtPoint(const POINT* point, const char16_t* text, const SIZE* box, ITrueFontOut* font, int unused1,
                         int unused2, IDrawer* shield) override;
    BOOL EndLayer(ILabelArray** labels) override;

    // CLabelLayerI: the open layer.
    int GetShapeKind() override { return m_kind; }
    void GetLayerId(int* id) override { *id = m_layerCounter; }
    int GetBatchSize() override { return m_batchSize; }
    int GetGap() override { return m_gap; }

    // CLabelObjectI: the current request.
    void GetId(int* id) override { *id = m_id; }
    BOOL GetShape(CShape32scr** shape) override;
    int GetStyleFlag() override { return m_styleFlag; }
    void GetSize(SIZE* size) override { *size = m_box; }
    void GetMarkerSize(POINT* offset) override { *offset = m_marker; }
    int GetHorizontal() override { return m_horizontal; }
    int GetMaxCandidates() override { return -1; }

private:
    // Refusals shared by both kinds of request.
    bool Refuses(const char16_t* text, const SIZE* box) const;
    bool EnsureBatch();
    void Append(const char16_t* text, ITrueFontOut* font, IDrawer* shield, int visible = 0, POINT at = {0, 0});
    void PlaceFallback(CShape32scr* shape, const char16_t* text, ITrueFontOut* font, IDrawer* shield);
    bool PlaceObject(CLabelObject& object);

    int m_allowDuplicates = 0;
    int m_avoidMarkers = 1;
    int m_labelStyle = 1;  // mcDefault
    int m_kind = 0;
    int m_gap = 1;
    int m_batchSize = kMaxBatchSize;
    int m_layerCounter = 0;
    CLabelArray* m_array = nullptr;
    SIZE m_box{0, 0};
    POINT m_marker{0, 0};
    POINT m_markerSet{0, 0};
    int m_styleFlag = 0;
    int m_horizontal = 1;
    int m_id = 0;
    CShape32scr* m_shape = nullptr;
    CLabelSolver* m_solver = nullptr;
    bool m_layerOpen = false;
    bool m_batchOpen = false;
    RECT m_screen{0, 0, 0, 0};
    // Texts of the open layer, for the duplicate check.
    std::unordered_set<std::u16string> m_texts;
};

}  // namespace korvel

#endif

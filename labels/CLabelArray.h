// The labels of one label layer, drawn after the layers (or at once when a
// layer asks for it): visible records in order, each turned to its angle,
// with its shield symbol under it when it has one.
#ifndef KORVEL_LABELS_CLABELARRAY_H
#define KORVEL_LABELS_CLABELARRAY_H

#include "labels/ILabeler.h"
#include "labels/SLABEL.h"
#include "platform/comrt/InternalObject.h"

#include <vector>

namespace korvel {

class CLabelArray final : public CInternalObject<ILabelArray, 1> {
public:
    // Created with one reference.
    explicit CLabelArray(int kind) : m_kind(kind) { m_labels.reserve(128); }

    // Writes the centred text position of shielded labels back into their
    // records.
    void Draw(CDrawDC* surface) override;
    int GetCount() override { return static_cast<int>(m_labels.size()); }
    SLABEL* GetAt(int index) override;

    int GetKind() const { return m_kind; }
    void Append(SLABEL label) { m_labels.push_back(std::move(label)); }

private:
    ~CLabelArray() = default;

    int m_kind;
    std::vector<SLABEL> m_labels;
};

}  // namespace korvel

#endif

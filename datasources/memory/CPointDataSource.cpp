#include "datasources/memory/CPointDataSource.h"

#include "datasources/IRecset.h"
#include "datasources/export/CShpFile.h"
#include "datasources/export/ExportTextPlan.h"
#include "datasources/memory/LayerDataSource.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/kernel/CodePage.h"
#include "typelib/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvel {

namespace {

// The narrowest the columns are; a longer text widens its column up to
// the format's limit.
constexpr int kTagWidth = 40;
constexpr int kLabelWidth = 100;
constexpr int kMaxTextWidth = 254;
constexpr size_t kTagColumn = 0;
constexpr size_t kLabelColumn = 1;

std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

}  // namespace

void ExportPointRecords(CPointDS* source, std::u16string_view path) {
    const int records = source->GetRecordCount();
    // The encoding and the column widths hold every text written; a table
    // of text the ANSI page holds comes out as it always has.
    CExportTextPlan text(kernel::CP_ACP, 2);
    for (int record = 0; record < records; ++record) {
        if (const SPoint* point = source->PointAt(record)) {
            text.Add(kTagColumn, point->tag);
            text.Add(kLabelColumn, point->label);
        }
    }
    auto width = [&text](size_t column, int narrowest) {
        return static_cast<int>(std::clamp<size_t>(text.LongestBytes(column), narrowest, kMaxTextWidth));
    };
    CShpFile file;
    file.Create(path, text.CodePage());
    const int tag = file.AddField(u"Tag", FieldType::Char, width(kTagColumn, kTagWidth), 0);
    const int label = file.AddField(u"Label", FieldType::Char, width(kLabelColumn, kLabelWidth), 0);
    const int type = source->GetType();
    file.SetShapeType(type == PointLayerType::Points  ? ShpType::Point
                      : type == PointLayerType::Lines ? ShpType::PolyLine
                                                      : ShpType::Polygon);
    file.BeginRecords();
    ComPtr<CShapeImpl> shape(new CShapeImpl());
    for (int record = 0; record < records; ++record) {
        // Each record carries the label and tag of its first point; the
        // polygon of no points has none, and the export fails.
        const SPoint* point = source->PointAt(record);
        if (!point) throw std::runtime_error("record without a point");
        file.NextRecord();
        if (type == PointLayerType::Points) {
            file.WritePoint(point->x, point->y);
        } else {
            if (!source->ReadShape(record, shape.get())) throw std::runtime_error("unreadable record");
            file.WriteShape(shape.get());
        }
        file.WriteString(tag, point->tag);
        file.WriteString(label, point->label);
    }
    file.Close();
}

CPointDataSource::CPointDataSource() : source_(new CPointDS()) {}

HRESULT CPointDataSource::get_Type(eLayerType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eLayerType>(source_->GetType());
    return S_OK;
}

HRESULT CPointDataSource::put_Type(eLayerType newVal) {
    source_->SetType(static_cast<int>(newVal));
    return S_OK;
}

HRESULT CPointDataSource::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = source_->GetCount();
    return S_OK;
}

HRESULT CPointDataSource::AddPoint(double X, double Y, BSTR Label, BSTR Tag) {
    // A point with no place on the map would make the layer's extent, and
    // with it the Map's full extent, NaN or infinite.
    if (!std::isfinite(X) || !std::isfinite(Y)) return E_INVALIDARG;
    return Guarded([&] {
        source_->AddPoint(SPoint{X, Y, TextOf(Label), TextOf(Tag)});
        return S_OK;
    });
}

HRESULT CPointDataSource::Clear() {
    source_->Clear();
    return S_OK;
}

HRESULT CPointDataSource::Export(BSTR Filename, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    *result = VARIANT_FALSE;
    try {
        ExportPointRecords(source_.get(), TextOf(Filename));
        *result = VARIANT_TRUE;
    } catch (...) {
    }
    return S_OK;
}

bool CPointDataSource::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_LayerDataSource) return false;
    source_->AddRef();
    *object = static_cast<IGeoDS*>(source_.get());
    return true;
}

IDispatch* CreateDynamicPointsObject() { return NewObject<CPointDataSource>(); }

}  // namespace korvel

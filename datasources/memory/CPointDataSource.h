// The DynamicPoints automation object: a host's points with a label and a
// tag, added to a Map as a point, line or polygon layer, or written as a
// shapefile.
#ifndef KORVEL_DATASOURCES_MEMORY_CPOINTDATASOURCE_H
#define KORVEL_DATASOURCES_MEMORY_CPOINTDATASOURCE_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "datasources/memory/CPointDS.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string_view>

namespace korvel {

class CPointDataSource final : public CDispatchObject<CPointDataSource, IDynamicPoints> {
public:
    static constexpr const CLSID& kClassId = CLSID_DynamicPoints;

    CPointDataSource();

    HRESULT get_Type(eLayerType* pVal) override;
    // 0, 1 and 2 are stored; anything else is ignored.
    HRESULT put_Type(eLayerType newVal) override;
    HRESULT get_Count(int32_t* pVal) override;
    HRESULT AddPoint(double X, double Y, BSTR Label, BSTR Tag) override;
    HRESULT Clear() override;
    // The result is true when the set was written completely; a failure
    // leaves no files behind (and an older set of that name as it was).
    HRESULT Export(BSTR Filename, VARIANT_BOOL* result) override;

    // IID_LayerDataSource: the point source with one reference.
    bool QueryPrivateInterface(REFIID riid, void** object);

    [[nodiscard]] CPointDS* Source() { return source_.get(); }

private:
    ComPtr<CPointDS> source_;
};

// Writes the records of `source` as the shapefile set at `path`: fields
// "Tag" C(40) then "Label" C(100), each wider when its longest text needs
// it (up to 254 bytes); text in the ANSI code page, or in UTF-8 when a text
// does not fit that page. Raises std::runtime_error (or std::bad_alloc) on
// failure, leaving no new files.
void ExportPointRecords(CPointDS* source, std::u16string_view path);

// For the class table: a new empty DynamicPoints with one reference, or
// null.
IDispatch* CreateDynamicPointsObject();

}  // namespace korvel

#endif

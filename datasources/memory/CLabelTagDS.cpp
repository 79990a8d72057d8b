/*
 * Gives the in-memory sources their two text fields and the searches they share. Both searches
 * read records back through the source's own IDirectAccess side, so a source adds just its
 * records, extent, widths and rectangle search.
 */
#include "datasources/memory/CLabelTagDS.h"

#include "datasources/IRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/RegionSearch.h"

namespace korvel {

CLabelTagDS::CLabelTagDS() : CBaseDirectAccess(static_cast<IGeoDS*>(this)) {}

CLabelTagDS::~CLabelTagDS() = default;

int CLabelTagDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    return RunRegionSearch(this, static_cast<IDirectAccess*>(this), args, result);
}

int CLabelTagDS::GetAllRecords(IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        DRect extent;
        GetExtent(&extent);
        ComPtr<IRecset> all(new CShapeRecset(0, extent, static_cast<IDirectAccess*>(this)));
        *result = all.detach();
        return 1;
    } catch (const std::exception&) {
        // An exception from building the cursor ends here as 0, with *result still the null stored
        // before the try.
        return 0;
    }
}

int CLabelTagDS::GetFieldName(int index, IString* name) {
    if (!name) return 0;
    if (index == 0) return name->SetText(u"LABEL");
    if (index == 1) return name->SetText(u"TAG");
    return 0;
}

int CLabelTagDS::GetFieldType(int index) { return index == 0 || index == 1 ? FieldType::Char : FieldType::Unknown; }

}  // namespace korvel

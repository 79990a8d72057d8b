// The part the in-memory sources share: records read through
// IDirectAccess, each with two text fields, 0 "LABEL" and 1 "TAG". What
// the records are, their widths and how they are searched by rectangle is
// left to the source.
#ifndef KORVEL_DATASOURCES_MEMORY_CLABELTAGDS_H
#define KORVEL_DATASOURCES_MEMORY_CLABELTAGDS_H

#include "datasources/CBaseGeoDS.h"

namespace korvel {

class CLabelTagDS : public CBaseGeoDS, public CBaseDirectAccess {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseGeoDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CBaseGeoDS::AddRef(); }
    ULONG Release() override { return CBaseGeoDS::Release(); }

    // IGeoDS
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    // Every record, walked in order over the source's extent.
    int GetAllRecords(IRecset** result) override;

    // IFieldDesc: 0 "LABEL" and 1 "TAG", text; the widths are the source's.
    int GetFieldCount() override { return 2; }
    int GetFieldName(int index, IString* name) override;
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int index) override;

protected:
    CLabelTagDS();
    ~CLabelTagDS() override;
};

}  // namespace korvel

#endif

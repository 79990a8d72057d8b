// The dataSource automation object: a database layer described by a
// connection string, a command text and a command type. It has no methods:
// asked for _Recordset it opens a new recordset, asked for IRectangle it
// answers the layer's extent from the table "GDB_GeomColumns".
#ifndef KORVEL_DATASOURCES_ADO_CDATASOURCE_H
#define KORVEL_DATASOURCES_ADO_CDATASOURCE_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComObject.h"

#include <string>

namespace korvel {

class CDataSource final : public CDispatchObject<CDataSource, IMyDataSource> {
public:
    static constexpr const CLSID& kClassId = CLSID_dataSource;
    static constexpr bool kSupportsErrorInfo = true;

    // _Recordset: every request opens another client-side static recordset
    // (E_OUTOFMEMORY when it cannot be created, Open's HRESULT when it does
    // not open). IRectangle: a new MyRectangle with the extent recorded in
    // GDB_GeomColumns (E_OUTOFMEMORY without a command text or a row).
    HRESULT QueryInterface(REFIID riid, void** object) override;

    HRESULT get_ConnectionString(BSTR* pVal) override;
    HRESULT put_ConnectionString(BSTR newVal) override;
    HRESULT get_CommandText(BSTR* pVal) override;
    HRESULT put_CommandText(BSTR newVal) override;
    HRESULT get_CommandType(eCommandType* pVal) override;
    HRESULT put_CommandType(eCommandType newVal) override;

private:
    HRESULT OpenRecordset(const std::u16string& source, int32_t options, void** object) const;
    HRESULT ReadExtent(void** object) const;

    BStr connectionString_;
    BStr commandText_;
    eCommandType commandType_ = mcText;
};

// The table whose extent GDB_GeomColumns records for a command text: the
// word after " FROM " in the upper-cased text, or the whole upper-cased
// text when it has no " FROM ".
std::u16string GeodatabaseTableName(std::u16string_view commandText);

// Why a dataSource gives no recordset, for FileError: its connection string
// names no database file, the file does not exist, the table the command
// reads is not in it, or the provider's own reason. "" when the recordset
// opens after all.
std::u16string DescribeDataSourceFailure(IMyDataSource* source);

// For the class table: a new dataSource with one reference, or null.
IDispatch* CreateDataSourceObject();

}  // namespace korvel

#endif

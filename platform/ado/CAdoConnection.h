// ADODB.Connection over one SQLite database, always opened read-only.
#ifndef KORVEL_PLATFORM_ADO_CADOCONNECTION_H
#define KORVEL_PLATFORM_ADO_CADOCONNECTION_H

#include <korvel/adodb.h>

#include "AdodbDispatch.h"
#include "platform/ado/SqliteHandles.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComObject.h"

namespace korvel {

// Hands out the object itself (with a reference) to code of this library
// that holds only its IDispatch.
inline constexpr IID IID_CAdoConnectionObject = {0x2443CF6C, 0xD2CE, 0x4EE0, {0xB0, 0x64, 0x87, 0xDD, 0x42, 0x85, 0x44, 0x43}};

class CAdoConnection final : public CDispatchObject<CAdoConnection, _Connection> {
public:
    static constexpr bool kSupportsErrorInfo = true;

    bool QueryPrivateInterface(REFIID riid, void** object);

    HRESULT get_ConnectionString(BSTR* pVal) override;
    HRESULT put_ConnectionString(BSTR newVal) override;
    HRESULT get_State(int32_t* pVal) override;
    // An empty ConnectionString opens the one set before.
    HRESULT Open(BSTR ConnectionString, BSTR UserID, BSTR Password, int32_t Options) override;
    HRESULT Close() override;

    // Opens the database the connection string names; throws AdoException.
    void OpenDatabase(std::u16string_view connectionString);
    // Closes without reporting: used for a recordset's own connection.
    void CloseDatabase() { database_.reset(); }
    [[nodiscard]] sqlite3* Database() const { return database_.get(); }

private:
    BStr connectionString_;
    SqliteDatabasePtr database_;
};

}  // namespace korvel

#endif

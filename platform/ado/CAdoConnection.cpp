/*
 * Opens and closes one SQLite file for callers of the ADO connection interface. The database
 * handle doubles as the open state: a set pointer means open, and the state checks test it.
 * Callers come in through Open, which reports errors as HRESULTs, or straight through
 * OpenDatabase, which throws and so must run under a caller's guard.
 */
#include "platform/ado/CAdoConnection.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionString.h"
#include "platform/comrt/WideString.h"

namespace korvel {

// The caller receives the object itself and owns the reference added here.
bool CAdoConnection::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_CAdoConnectionObject) return false;
    AddRef();
    *object = this;
    return true;
}

HRESULT CAdoConnection::get_ConnectionString(BSTR* pVal) {
    return AdoGetter(kConnectionSource, pVal, [&] { return BStr(connectionString_.View()).Detach(); });
}

// The string can change only while the connection is closed, so it keeps describing the open
// database.
HRESULT CAdoConnection::put_ConnectionString(BSTR newVal) {
    return AdoGuarded(kConnectionSource, [&]() -> HRESULT {
        if (database_) throw AdoException(kAdoErrObjectOpen, u"Operation is not allowed when the object is open.");
        connectionString_ = BStr::CopyOf(newVal);
        return S_OK;
    });
}

HRESULT CAdoConnection::get_State(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = database_ ? adStateOpen : adStateClosed;
    return S_OK;
}

HRESULT CAdoConnection::Open(BSTR ConnectionString, BSTR, BSTR, int32_t) {
    return AdoGuarded(kConnectionSource, [&]() -> HRESULT {
        if (database_) throw AdoException(kAdoErrObjectOpen, u"Operation is not allowed when the object is open.");
        if (SysStringLen(ConnectionString) > 0) connectionString_ = BStr::CopyOf(ConnectionString);
        OpenDatabase(connectionString_.View());
        return S_OK;
    });
}

HRESULT CAdoConnection::Close() {
    return AdoGuarded(kConnectionSource, [&]() -> HRESULT {
        if (!database_) throw AdoException(kAdoErrObjectClosed, u"Operation is not allowed when the object is closed.");
        database_.reset();
        return S_OK;
    });
}

// Works on locals until the file has proved readable; a failed open leaves the object closed with
// its handle unset.
void CAdoConnection::OpenDatabase(std::u16string_view connectionString) {
    const auto path = ConnectionStringValue(connectionString, u"Data Source");
    if (!path || path->empty())
        throw AdoException(kAdoErrInvalidArgument, u"The connection string names no Data Source.");
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(ToUtf8(*path).c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    // SQLite may hand out a handle even when opening fails. Owning it before the result is tested
    // closes it on every path and keeps it available for the error message.
    SqliteDatabasePtr database(opened);
    auto fail = [&](const char* message) {
        throw AdoException(kAdoErrProvider, u"Cannot open the database \"" + *path + u"\": " + FromUtf8(message ? message : ""));
    };
    if (rc != SQLITE_OK) fail(database ? sqlite3_errmsg(database.get()) : sqlite3_errstr(rc));
    // SQLite reads the file lazily: read the schema now, so that a file that
    // is no database fails here and not at the first command.
    if (sqlite3_exec(database.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(database.get()));
    // Open passes a view of this very member. The new string is built in full before the
    // assignment replaces the old one, so the view is still valid while it is read.
    connectionString_ = BStr(connectionString);
    database_ = std::move(database);
}

}  // namespace korvel

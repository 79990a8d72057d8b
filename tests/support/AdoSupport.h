// Test helpers for the data access objects: databases made with SQLite's
// own API from a script, and recordsets opened the way hosts open them.
#ifndef KORVEL_TESTS_SUPPORT_ADOSUPPORT_H
#define KORVEL_TESTS_SUPPORT_ADOSUPPORT_H

#include <korvel/ado.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/comrt/BStr.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"

namespace korvel::testsupport {

// Runs the script on a new database file; fails the test on an error.
inline void MakeDatabase(const std::string& path, const std::string& script) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

inline std::u16string ConnectionTo(const std::string& path) { return u"Data Source=" + FromUtf8(path); }

inline VARIANT TextArg(const BStr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}

inline ComPtr<_Recordset> NewRecordset() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ADODB.Recordset", &clsid), S_OK);
    ComPtr<_Recordset> rs;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset, reinterpret_cast<void**>(rs.put())),
              S_OK);
    return rs;
}

// A client-side static recordset, as hosts and the dataSource object open
// them. Null (and the HRESULT in *hr) when Open fails.
inline ComPtr<_Recordset> OpenRecordset(const std::u16string& source, const std::u16string& connection,
                                        int32_t options = adCmdText, HRESULT* hr = nullptr) {
    ComPtr<_Recordset> rs = NewRecordset();
    if (!rs) return rs;
    rs->put_CursorLocation(adUseClient);
    const BStr sourceText{std::u16string_view(source)};
    const BStr connectionText{std::u16string_view(connection)};
    const HRESULT result =
        rs->Open(TextArg(sourceText), TextArg(connectionText), adOpenStatic, adLockReadOnly, options);
    if (hr) *hr = result;
    if (FAILED(result)) return nullptr;
    return rs;
}

inline ComPtr<Field> FieldOf(_Recordset* rs, const VARIANT& index) {
    ComPtr<Fields> fields;
    if (FAILED(rs->get_Fields(fields.put()))) return nullptr;
    ComPtr<Field> field;
    if (FAILED(fields->get_Item(index, field.put()))) return nullptr;
    return field;
}

inline ComPtr<Field> FieldOf(_Recordset* rs, const char16_t* name) {
    const BStr text(name);
    return FieldOf(rs, TextArg(text));
}

// The current row's value; VT_ERROR holding the HRESULT when the read fails.
inline Variant ValueOf(_Recordset* rs, const char16_t* name) {
    Variant value;
    ComPtr<Field> field = FieldOf(rs, name);
    if (!field) {
        value.ptr()->vt = VT_ERROR;
        value.ptr()->scode = E_FAIL;
        return value;
    }
    const HRESULT hr = field->get_Value(value.Out());
    if (FAILED(hr)) {
        value.ptr()->vt = VT_ERROR;
        value.ptr()->scode = hr;
    }
    return value;
}

inline bool AtEnd(_Recordset* rs) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    rs->get_EOF(&eof);
    return eof != VARIANT_FALSE;
}

inline std::u16string LastErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BStr text;
    info->GetDescription(text.Out());
    info->Release();
    return text.ToString();
}

}  // namespace korvel::testsupport

#endif

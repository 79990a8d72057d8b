/*
 * Holds a connection string, a command text and a command type, and turns them into live objects
 * inside QueryInterface. A request for _Recordset runs the stored command through OpenRecordset; a
 * request for IRectangle goes to ReadExtent, which uses OpenRecordset for a lookup of its own over
 * the same connection. The setters only store values, so a bad connection or command shows up when
 * a recordset is requested. DescribeDataSourceFailure works from outside through the public
 * interface and repeats such a request to find out why it failed.
 */
#include "datasources/ado/CDataSource.h"

#include "datasources/ado/AdoAccess.h"
#include "datasources/ado/CommandTable.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "platform/ado/ConnectionString.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// The VARIANT borrows the BSTR and owns nothing: it must not be cleared, and `text` has to outlive
// its use.
VARIANT TextVariant(const BStr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}

// Failures are thrown so that ReadExtent can read four fields in a row without checking each; its
// catch turns them into E_OUTOFMEMORY. An empty result ends here too, as there is no current row
// to take a value from.
double ReadExtentField(_Recordset* recordset, const char16_t* name) {
    ComPtr<Fields> fields;
    if (FAILED(recordset->get_Fields(fields.put())) || !fields) throw std::runtime_error("no fields");
    const BStr key(name);
    ComPtr<Field> field;
    if (FAILED(fields->get_Item(TextVariant(key), field.put())) || !field) throw std::runtime_error("no field");
    Variant value;
    if (FAILED(field->get_Value(value.Out())) || FAILED(value.ChangeType(VT_R8))) throw std::runtime_error("no value");
    return value.get().dblVal;
}

}  // namespace

// For "select * from roads where id=1" the upper-cased text has " FROM " at 8, so the name starts
// at 14 and ends before the blank at 19, giving "ROADS". Without a later blank the name runs to
// the end of the text.
std::u16string GeodatabaseTableName(std::u16string_view commandText) {
    const std::u16string upper = ToUpper(commandText);
    const size_t from = upper.find(u" FROM ");
    if (from == std::u16string::npos) return upper;
    const size_t start = from + 6;
    const size_t blank = upper.find(u' ', start);
    return Trim(std::u16string_view(upper).substr(start, blank == std::u16string::npos ? std::u16string::npos : blank - start));
}

HRESULT CDataSource::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID__Recordset) {
        *object = nullptr;
        return Guarded([&] {
            // Values other than the two named here run as command text, including numbers outside
            // the enum, which put_CommandType stores unchecked.
            const int32_t options = commandType_ == mcStoredProcedure ? adCmdStoredProc
                                    : commandType_ == mcTableDirect   ? adCmdTableDirect
                                                                      : adCmdText;
            return OpenRecordset(commandText_.ToString(), options, object);
        });
    }
    if (riid == IID_IRectangle) {
        *object = nullptr;
        return Guarded([&] { return ReadExtent(object); });
    }
    return CDispatchObject::QueryInterface(riid, object);
}

HRESULT CDataSource::OpenRecordset(const std::u16string& source, int32_t options, void** object) const {
    // An unset text goes as a null BSTR, as the properties hold it.
    const BStr sourceText = source.empty() && commandText_.IsNull() ? BStr() : BStr(std::u16string_view(source));
    // `sourceText` is a named local because the VARIANT made from it only borrows its string,
    // which must live until the call returns.
    return OpenClientRecordset(TextVariant(sourceText), TextVariant(connectionString_), options,
                               reinterpret_cast<_Recordset**>(object));
}

HRESULT CDataSource::ReadExtent(void** object) const {
    if (commandText_.IsNull()) return E_OUTOFMEMORY;
    // The name goes into a text literal: its quotes are doubled.
    ComPtr<_Recordset> recordset;
    // For the command text "select * from roads" the condition becomes TableName = 'ROADS'. The
    // options are adCmdText whatever the stored command type is, since this is a SELECT of its
    // own.
    const HRESULT hr = OpenRecordset(
        u"SELECT * FROM GDB_GeomColumns WHERE TableName = " + SqlTextLiteral(GeodatabaseTableName(commandText_.View())),
        adCmdText, reinterpret_cast<void**>(recordset.put()));
    if (FAILED(hr)) return hr;
    try {
        // The four values are read before the rectangle is created, so a missing row or field
        // leaves no object to release.
        const double left = ReadExtentField(recordset.get(), u"ExtentLeft");
        const double top = ReadExtentField(recordset.get(), u"ExtentTop");
        const double right = ReadExtentField(recordset.get(), u"ExtentRight");
        const double bottom = ReadExtentField(recordset.get(), u"ExtentBottom");
        ComPtr<IRectangle> rectangle;
        IDispatch* created = CreateMyRectangleObject();
        if (!created) return E_OUTOFMEMORY;
        // QueryInterface adds the reference that `rectangle` keeps, and Release then drops the one
        // from creation. Released first, the object would be gone before it could be asked. If the
        // interface is refused, the same Release frees the object.
        created->QueryInterface(IID_IRectangle, reinterpret_cast<void**>(rectangle.put()));
        created->Release();
        if (!rectangle) return E_OUTOFMEMORY;
        rectangle->put_Left(left);
        rectangle->put_Top(top);
        rectangle->put_Right(right);
        rectangle->put_Bottom(bottom);
        *object = rectangle.detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CDataSource::get_ConnectionString(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = connectionString_.Copy();
        return S_OK;
    });
}

HRESULT CDataSource::put_ConnectionString(BSTR newVal) {
    return Guarded([&] {
        // Stores a copy, because under COM rules the caller keeps ownership of `newVal` and may
        // free it after the call.
        connectionString_ = BStr::CopyOf(newVal);
        return S_OK;
    });
}

HRESULT CDataSource::get_CommandText(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = commandText_.Copy();
        return S_OK;
    });
}

HRESULT CDataSource::put_CommandText(BSTR newVal) {
    return Guarded([&] {
        commandText_ = BStr::CopyOf(newVal);
        return S_OK;
    });
}

HRESULT CDataSource::get_CommandType(eCommandType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = commandType_;
    return S_OK;
}

HRESULT CDataSource::put_CommandType(eCommandType newVal) {
    commandType_ = newVal;
    return S_OK;
}

// The checks run from cheap to costly: the path in the connection string, the file on disk, then a
// real attempt to open. An empty answer means there is nothing to report, which covers a null
// source, an unreadable connection string and an exception on the way.
std::u16string DescribeDataSourceFailure(IMyDataSource* source) {
    if (!source) return u"";
    try {
        BStr connection;
        if (FAILED(source->get_ConnectionString(connection.Out()))) return u"";
        const std::optional<std::u16string> path = ConnectionStringValue(connection.View(), u"Data Source");
        if (!path || Trim(*path).empty()) return u"The dataSource's connection string names no database file (Data Source).";
        if (!kernel::PathExists(*path)) return u"The database file \"" + *path + u"\" was not found.";
        // Asked again, the recordset's failure leaves the provider's reason
        // in the error info.
        SetErrorInfo(0, nullptr);
        ComPtr<_Recordset> recordset;
        if (SUCCEEDED(source->QueryInterface(IID__Recordset, reinterpret_cast<void**>(recordset.put()))) && recordset)
            return u"";
        ComPtr<IErrorInfo> info;
        BStr description;
        // The error info was cleared before the attempt, so a description found here does not stem
        // from an earlier failure on this thread. Without one, `reason` stays empty and the
        // general wording below is used.
        if (GetErrorInfo(0, info.put()) == S_OK && info) info->GetDescription(description.Out());
        const std::u16string reason(description.View());
        constexpr std::u16string_view kNoSuchTable = u"no such table: ";
        // Everything after the marker is taken as the table name: "no such table: roads" matches
        // at 0, and skipping 15 characters leaves "roads".
        if (const size_t at = reason.find(kNoSuchTable); at != std::u16string::npos)
            return u"The table \"" + reason.substr(at + kNoSuchTable.size()) + u"\" was not found in the database \"" +
                   *path + u"\".";
        return u"The dataSource opened no recordset: " + (reason.empty() ? std::u16string(u"the command failed.") : reason);
    } catch (...) {
        return u"";
    }
}

IDispatch* CreateDataSourceObject() { return NewObject<CDataSource>(); }

}  // namespace korvel

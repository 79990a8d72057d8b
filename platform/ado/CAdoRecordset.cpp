/*
 * Runs one read-only query against SQLite, keeps the whole result as a shared snapshot and lets
 * the caller move over it. Opening checks the options, finds or makes the connection, prepares the
 * statement and only then fills the object. After that the state is the snapshot pointer, which is
 * null while closed, and a position from -1 (before the first row) to the row count (after the
 * last). Moves, bookmarks and searches change only the position, while fields read through it.
 * Clones share the snapshot but move on their own.
 */
#include "platform/ado/CAdoRecordset.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/CAdoFields.h"
#include "platform/comrt/VariantValue.h"

#include <cmath>

namespace korvel {

namespace {

constexpr const char16_t* kClosedText = u"Operation is not allowed when the object is closed.";
constexpr const char16_t* kNoRecordText =
    u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";

// Gives an empty string for a value that is not text, which Load then refuses as a missing
// command. The length comes from the BSTR and not from a terminator, and a null BSTR counts as
// empty.
std::u16string TextOf(const VARIANT& value) {
    const Variant v = Variant::CopyIndirect(value);
    if (v.vt() != VT_BSTR) return {};
    return std::u16string(v.get().bstrVal ? v.get().bstrVal : u"", SysStringLen(v.get().bstrVal));
}

// "t" in double quotes, its own quotes doubled.
std::u16string QuotedName(std::u16string_view name) {
    std::u16string quoted = u"\"";
    for (char16_t c : name) {
        // A table called a"b becomes "a""b", so a quote within the name does not end the
        // identifier early.
        if (c == u'"') quoted += u'"';
        quoted += c;
    }
    return quoted + u"\"";
}

// Whether the text after the first statement (from `tail` on) holds more
// than semicolons, blanks and comments, as SQLite reads it: each further
// piece is prepared, never run. A piece SQLite cannot read counts as a
// statement too.
bool HoldsAnotherStatement(sqlite3* database, const std::u16string& sql, const void* tail) {
    const auto* end = sql.c_str() + sql.size();
    // Each round prepares what is left and continues where SQLite stopped. After "SELECT 1; --
    // done" only a comment remains, no statement comes back and the answer is false; after "SELECT
    // 1; SELECT 2" the second piece prepares and the answer is true.
    for (auto* rest = static_cast<const char16_t*>(tail); rest && rest < end;) {
        sqlite3_stmt* prepared = nullptr;
        const void* next = nullptr;
        // SQLite takes the length in bytes, so the count of UTF-16 units is scaled.
        const int bytes = static_cast<int>((end - rest) * sizeof(char16_t));
        const int rc = sqlite3_prepare16_v2(database, rest, bytes, &prepared, &next);
        SqliteStatementPtr statement(prepared);
        if (rc != SQLITE_OK || statement) return true;
        const auto* after = static_cast<const char16_t*>(next);
        // Stops when SQLite reports no progress, which would otherwise loop for good.
        if (!after || after <= rest) break;
        rest = after;
    }
    return false;
}

// Whether an optional argument was left out. Automation passes an omitted VARIANT as VT_ERROR;
// empty, null and an empty string are treated the same way.
bool IsMissing(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_ERROR || value.vt == VT_NULL) return true;
    return value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0;
}

}  // namespace

// The common check for an open recordset: methods that need rows come through here and get the
// "object closed" exception from it. The returned reference is to the member itself, so it changes
// when the recordset closes.
const std::shared_ptr<RowSet>& CAdoRecordset::OpenRows() const {
    if (!rows_) throw AdoException(kAdoErrObjectClosed, kClosedText);
    return rows_;
}

// Turns the position into a row index, throwing at both ends. With three rows, positions 0 to 2
// pass, while -1 and 3 are BOF and EOF.
size_t CAdoRecordset::CurrentRow() const {
    const auto& rows = OpenRows();
    if (position_ < 0 || position_ >= static_cast<int64_t>(rows->RowCount()))
        throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
    return static_cast<size_t>(position_);
}

HRESULT CAdoRecordset::get_CursorLocation(CursorLocationEnum* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = cursorLocation_;
    return S_OK;
}

HRESULT CAdoRecordset::put_CursorLocation(CursorLocationEnum newVal) {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // The location decides which properties the fields offer, so it may not change under an
        // open result.
        if (rows_) throw AdoException(kAdoErrObjectOpen, u"Operation is not allowed when the object is open.");
        if (newVal != adUseClient && newVal != adUseServer)
            throw AdoException(kAdoErrInvalidArgument, u"The cursor location is adUseClient or adUseServer.");
        cursorLocation_ = newVal;
        return S_OK;
    });
}

// An open recordset reports a static cursor whatever type was asked for, because Open ignores that
// argument and loads a snapshot.
HRESULT CAdoRecordset::get_CursorType(CursorTypeEnum* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = rows_ ? adOpenStatic : adOpenForwardOnly;
    return S_OK;
}

HRESULT CAdoRecordset::get_LockType(LockTypeEnum* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = adLockReadOnly;
    return S_OK;
}

HRESULT CAdoRecordset::get_State(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = rows_ ? adStateOpen : adStateClosed;
    return S_OK;
}

// The cursor and lock types are accepted but not used; only the source, the connection and the
// options reach Load.
HRESULT CAdoRecordset::Open(VARIANT Source, VARIANT ActiveConnection, CursorTypeEnum, LockTypeEnum, int32_t Options) {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        if (rows_) throw AdoException(kAdoErrObjectOpen, u"Operation is not allowed when the object is open.");
        Load(TextOf(Source), ActiveConnection, Options);
        return S_OK;
    });
}

// The recordset's own members stay unchanged until the rows have been loaded, so a refused command
// or a failing query leaves it closed and ready for another Open.
void CAdoRecordset::Load(const std::u16string& source, const VARIANT& connectionArgument, int32_t options) {
    if (source.empty()) throw AdoException(kAdoErrInvalidArgument, u"The recordset has no command text or table name.");
    // An option of -1 means unspecified. It has all bits set, so without its own case it would
    // pass the stored procedure test below and be refused. For other values the mask drops bits
    // that do not name a command type.
    const int32_t command = options == -1 ? adCmdUnknown : (options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown | adCmdTableDirect));
    if (command & adCmdStoredProc)
        throw AdoException(kAdoErrFeatureNotAvailable,
                           u"Stored procedures are not supported by this provider: open the query as text or the table directly.");

    ComPtr<CAdoConnection> connection;
    bool own = false;
    const Variant argument = Variant::CopyIndirect(connectionArgument);
    if (argument.vt() == VT_DISPATCH || argument.vt() == VT_UNKNOWN) {
        // Both accepted types hold an interface pointer in the same place of the union, and
        // IDispatch derives from IUnknown, so one read serves both.
        IUnknown* object = argument.get().punkVal;
        // Only this library's connection class answers this interface ID, so a foreign object
        // leaves the pointer null and is refused below.
        if (object) object->QueryInterface(IID_CAdoConnectionObject, reinterpret_cast<void**>(connection.put()));
        if (!connection)
            throw AdoException(kAdoErrInvalidArgument, u"The active connection is not a Connection of this provider.");
        if (!connection->Database()) throw AdoException(kAdoErrObjectClosed, kClosedText);
    } else if (argument.vt() == VT_BSTR) {
        // A connection string makes a private connection. Adopt takes over the creation reference,
        // so the connection is released if a later step throws.
        connection = ComPtr<CAdoConnection>::Adopt(NewObject<CAdoConnection>());
        if (!connection) throw std::bad_alloc();
        connection->OpenDatabase(TextOf(argument.get()));
        own = true;
    } else {
        throw AdoException(kAdoErrInvalidArgument, u"The recordset has no active connection.");
    }

    std::u16string sql = source;
    // Both table forms become a query, with the name quoted: sales turns into SELECT * FROM
    // "sales". An unknown command type is run as SQL text.
    if (command & (adCmdTableDirect | adCmdTable)) sql = u"SELECT * FROM " + QuotedName(source);

    sqlite3_stmt* prepared = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v2(connection->Database(), sql.c_str(), static_cast<int>(sql.size() * sizeof(char16_t)),
                                        &prepared, &tail);
    // Owned before the result is looked at, so the statement is finalized on every path out.
    SqliteStatementPtr statement(prepared);
    if (rc != SQLITE_OK) {
        const auto* message = static_cast<const char16_t*>(sqlite3_errmsg16(connection->Database()));
        throw AdoException(kAdoErrProvider, message ? message : u"The command failed.");
    }
    // SQLite reports success but gives no statement for text that holds only blanks or comments.
    if (!statement) throw AdoException(kAdoErrInvalidArgument, u"The command text is empty.");
    if (HoldsAnotherStatement(connection->Database(), sql, tail))
        throw AdoException(kAdoErrInvalidArgument, u"The command text holds more than one statement.");
    // Both tests are needed. A plain UPDATE has no columns, while an INSERT with RETURNING has
    // columns but writes.
    if (sqlite3_column_count(statement.get()) == 0 || !sqlite3_stmt_readonly(statement.get()))
        throw AdoException(kAdoErrIllegalOperation, u"The command returns no rows: only queries open as recordsets.");

    rows_ = RowSet::Load(statement.get());
    // On the first row; an empty recordset is at BOF and EOF both.
    position_ = 0;
    // Keeps the SQL that ran, so a recordset opened on a table name answers get_Source with the
    // SELECT built from it.
    source_ = BStr(std::u16string_view(sql));
    connection_ = std::move(connection);
    ownConnection_ = own;
}

HRESULT CAdoRecordset::Close() {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        if (!rows_) throw AdoException(kAdoErrObjectClosed, kClosedText);
        // Gives up only this recordset's share of the rows; a clone goes on reading them. Fields
        // made from this recordset fail from here on.
        rows_.reset();
        position_ = -1;
        // A connection made from a string is closed along with the recordset, while one the caller
        // passed in stays open.
        if (ownConnection_ && connection_) connection_->CloseDatabase();
        connection_ = nullptr;
        ownConnection_ = false;
        index_.Reset();
        return S_OK;
    });
}

HRESULT CAdoRecordset::get_ActiveConnection(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    if (connection_) {
        pVal->vt = VT_DISPATCH;
        pVal->pdispVal = connection_.get();
        // The VARIANT owns a reference of its own, which the caller gives back by clearing it.
        // Without a connection the result stays VT_EMPTY.
        connection_->AddRef();
    }
    return S_OK;
}

HRESULT CAdoRecordset::get_Source(BSTR* pVal) {
    return AdoGetter(kRecordsetSource, pVal, [&] { return BStr(source_.View()).Detach(); });
}

HRESULT CAdoRecordset::get_EOF(VARIANT_BOOL* pVal) {
    return AdoGetter(kRecordsetSource, pVal, [&] {
        // An empty recordset stands at position 0 with a count of 0, so it is at EOF without a
        // special case.
        return position_ >= static_cast<int64_t>(OpenRows()->RowCount()) ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT CAdoRecordset::get_BOF(VARIANT_BOOL* pVal) {
    return AdoGetter(kRecordsetSource, pVal, [&] {
        // The row count has to be tested as well, because an empty recordset opens at position 0
        // and not at -1.
        return position_ < 0 || OpenRows()->RowCount() == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT CAdoRecordset::MoveFirst() {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        if (OpenRows()->RowCount() == 0) throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
        position_ = 0;
        return S_OK;
    });
}

HRESULT CAdoRecordset::MoveNext() {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // Stepping off the last row is allowed and only a further step fails: with three rows the
        // position goes from 2 to 3, which is EOF, and the next call throws.
        if (position_ >= static_cast<int64_t>(OpenRows()->RowCount()))
            throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
        ++position_;
        return S_OK;
    });
}

HRESULT CAdoRecordset::MovePrevious() {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // The mirror of MoveNext: from row 0 the position becomes -1, which is BOF, and another
        // step back throws. From EOF one step back lands on the last row.
        if (position_ < 0 || OpenRows()->RowCount() == 0) throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
        --position_;
        return S_OK;
    });
}

HRESULT CAdoRecordset::MoveLast() {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        const size_t count = OpenRows()->RowCount();
        if (count == 0) throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
        position_ = static_cast<int64_t>(count) - 1;
        return S_OK;
    });
}

HRESULT CAdoRecordset::get_RecordCount(int32_t* pVal) {
    return AdoGetter(kRecordsetSource, pVal, [&] { return static_cast<int32_t>(OpenRows()->RowCount()); });
}

HRESULT CAdoRecordset::get_AbsolutePosition(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // Callers see positions counted from 1, so row 0 is reported as 1. BOF is tested first, so
        // an empty recordset answers as BOF although it is at EOF too.
        const auto count = static_cast<int64_t>(OpenRows()->RowCount());
        // ADO's adPosBOF and adPosEOF.
        *pVal = position_ < 0 || count == 0 ? -2 : position_ >= count ? -3 : static_cast<int32_t>(position_ + 1);
        return S_OK;
    });
}

HRESULT CAdoRecordset::get_Bookmark(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // Fetched before the caller's VARIANT is touched, so a failure at BOF or EOF leaves it as
        // it was.
        const size_t row = CurrentRow();
        VariantInit(pVal);
        pVal->vt = VT_R8;
        // The bookmark is the plain row index, so it also holds in a clone, which shares the same
        // rows.
        pVal->dblVal = static_cast<double>(row);
        return S_OK;
    });
}

HRESULT CAdoRecordset::put_Bookmark(VARIANT newVal) {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        const size_t count = OpenRows()->RowCount();
        Variant value = Variant::CopyIndirect(newVal);
        const bool number = SUCCEEDED(value.ChangeType(VT_R8));
        const double row = number ? value.get().dblVal : -1;
        // Written as a negated comparison so that NaN is refused too. With three rows 0, 1 and 2
        // pass, while 1.5, -1 and 3 do not. The range is checked before the cast to an integer
        // below.
        if (!number || !(row >= 0) || row != std::floor(row) || row >= static_cast<double>(count))
            throw AdoException(kAdoErrInvalidArgument, u"The bookmark is not one of this recordset's.");
        position_ = static_cast<int64_t>(row);
        return S_OK;
    });
}

HRESULT CAdoRecordset::Supports(CursorOptionEnum CursorOptions, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    // The answer is true only when all the asked options are in this set: adBookmark with adFind
    // passes, but adding an option outside it makes the whole answer false. Asking for nothing, or
    // asking a closed recordset, is also false.
    constexpr int32_t supported = adBookmark | adFind | adMovePrevious | adApproxPosition;
    const int32_t asked = static_cast<int32_t>(CursorOptions);
    *pVal = rows_ && asked != 0 && (asked & ~supported) == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CAdoRecordset::get_Index(BSTR* pVal) {
    return AdoGetter(kRecordsetSource, pVal, [&] { return BStr(index_.View()).Detach(); });
}

HRESULT CAdoRecordset::put_Index(BSTR newVal) {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        // Only clearing the index is accepted, so code that resets it before a search keeps
        // working.
        if (SysStringLen(newVal) > 0)
            throw AdoException(kAdoErrFeatureNotAvailable, u"The provider does not support indexes: use Find.");
        index_.Reset();
        return S_OK;
    });
}

HRESULT CAdoRecordset::Seek(VARIANT, SeekEnum) {
    // A closed recordset reports that first; an open one always answers that the feature is not
    // available.
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        (void)OpenRows();
        throw AdoException(kAdoErrFeatureNotAvailable, u"The provider does not support indexes: use Find.");
    });
}

// Parses the criterion, checks the arguments and leaves the search itself to the row set. The
// position changes only after the search has returned, so a bad criterion, field or start leaves
// the recordset where it was.
HRESULT CAdoRecordset::Find(BSTR Criteria, int32_t SkipRecords, SearchDirectionEnum SearchDirection, VARIANT Start) {
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        const auto& rows = OpenRows();
        const FindCriteria criteria =
            ParseFindCriteria(std::u16string_view(Criteria ? Criteria : u"", SysStringLen(Criteria)));
        const int column = rows->FindColumn(criteria.field);
        if (column < 0)
            throw AdoException(kAdoErrItemNotFound,
                               u"Item cannot be found in the collection: the recordset has no field \"" + criteria.field + u"\".");
        if (SkipRecords < 0) throw AdoException(kAdoErrInvalidArgument, u"SkipRecords cannot be negative.");
        const int direction = SearchDirection == adSearchBackward ? -1 : 1;

        int64_t start = position_;
        const Variant startValue = Variant::CopyIndirect(Start);
        // A given start replaces the current position, so a search can begin even when the
        // recordset stands at BOF or EOF. Without one a current row is required.
        if (!IsMissing(startValue.get())) {
            Variant row = startValue;
            if (FAILED(row.ChangeType(VT_R8)) || row.get().dblVal < 0 ||
                row.get().dblVal >= static_cast<double>(rows->RowCount()))
                throw AdoException(kAdoErrInvalidArgument, u"The start bookmark is not one of this recordset's.");
            start = static_cast<int64_t>(row.get().dblVal);
        } else if (position_ < 0 || position_ >= static_cast<int64_t>(rows->RowCount())) {
            throw AdoException(kAdoErrNoCurrentRecord, kNoRecordText);
        }
        // The skip follows the search direction: from row 5 with 2 to skip, a forward search
        // starts at 7 and a backward one at 3. The sum is signed and 64 bits wide, so it can leave
        // the range of rows at either end without wrapping.
        start += direction * static_cast<int64_t>(SkipRecords);
        const auto found = rows->Find(static_cast<size_t>(column), criteria, start, direction);
        // A miss is not an error: the recordset ends at EOF after a forward search and at BOF
        // after a backward one, which is how the caller tells.
        if (found)
            position_ = static_cast<int64_t>(*found);
        else
            position_ = direction > 0 ? static_cast<int64_t>(rows->RowCount()) : -1;
        return S_OK;
    });
}

HRESULT CAdoRecordset::get_Fields(Fields** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Each call makes a new collection, and the caller owns its only reference.
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        (void)OpenRows();
        *pVal = NewAdoFields(this);
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

// Gives a second recordset over the same rows, starting at the first row wherever this one stands.
// The lock type is ignored, as all recordsets here are read-only.
HRESULT CAdoRecordset::Clone(LockTypeEnum, _Recordset** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    return AdoGuarded(kRecordsetSource, [&]() -> HRESULT {
        const auto& rows = OpenRows();
        ComPtr<CAdoRecordset> clone = ComPtr<CAdoRecordset>::Adopt(NewObject<CAdoRecordset>());
        if (!clone) return E_OUTOFMEMORY;
        clone->cursorLocation_ = cursorLocation_;
        // Shares the snapshot without running the query again, so bookmarks fit both recordsets
        // and the rows outlive the closing of either one.
        clone->rows_ = rows;
        clone->position_ = 0;
        clone->source_ = source_;
        clone->connection_ = connection_;
        // The clone does not own the connection, so closing the clone leaves it open for the
        // recordset that made it.
        clone->ownConnection_ = false;
        *ppvObject = clone.detach();
        return S_OK;
    });
}

}  // namespace korvel

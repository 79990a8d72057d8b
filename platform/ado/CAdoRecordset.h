// ADODB.Recordset: a static, read-only snapshot of what a command gave.
//
// Open steps every row into memory (RowSet), so RecordCount is exact and
// bookmarks are row numbers (VT_R8 from 0). The position runs from -1
// (BOF) through the rows to RowCount (EOF). A recordset opened with a
// connection string opens a connection of its own, which closes with it;
// one opened on a host's Connection object leaves that connection open.
#ifndef KORVEL_PLATFORM_ADO_CADORECORDSET_H
#define KORVEL_PLATFORM_ADO_CADORECORDSET_H

#include <korvel/adodb.h>

#include "AdodbDispatch.h"
#include "platform/ado/CAdoConnection.h"
#include "platform/ado/RowSet.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <memory>

namespace korvel {

class CAdoRecordset final : public CDispatchObject<CAdoRecordset, _Recordset> {
public:
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_CursorLocation(CursorLocationEnum* pVal) override;
    HRESULT put_CursorLocation(CursorLocationEnum newVal) override;
    HRESULT get_CursorType(CursorTypeEnum* pVal) override;
    HRESULT get_LockType(LockTypeEnum* pVal) override;
    HRESULT get_State(int32_t* pVal) override;
    // Source: command text or table name (VT_BSTR). ActiveConnection: a
    // connection string (VT_BSTR) or a Connection object of this library.
    // Options: adCmdText, adCmdTable or adCmdTableDirect (the table's
    // rows); adCmdStoredProc fails. Cursor and lock types are always
    // adOpenStatic and adLockReadOnly.
    HRESULT Open(VARIANT Source, VARIANT ActiveConnection, CursorTypeEnum CursorType, LockTypeEnum LockType,
                 int32_t Options) override;
    HRESULT Close() override;
    HRESULT get_ActiveConnection(VARIANT* pVal) override;
    HRESULT get_Source(BSTR* pVal) override;
    HRESULT get_EOF(VARIANT_BOOL* pVal) override;
    HRESULT get_BOF(VARIANT_BOOL* pVal) override;
    HRESULT MoveFirst() override;
    HRESULT MoveNext() override;
    HRESULT MovePrevious() override;
    HRESULT MoveLast() override;
    HRESULT get_RecordCount(int32_t* pVal) override;
    HRESULT get_AbsolutePosition(int32_t* pVal) override;
    HRESULT get_Bookmark(VARIANT* pVal) override;
    HRESULT put_Bookmark(VARIANT newVal) override;
    // adBookmark, adFind, adMovePrevious and adApproxPosition; not adIndex
    // or adSeek (no provider index), so Seek and a non-empty Index fail.
    HRESULT Supports(CursorOptionEnum CursorOptions, VARIANT_BOOL* pVal) override;
    HRESULT get_Index(BSTR* pVal) override;
    HRESULT put_Index(BSTR newVal) override;
    HRESULT Seek(VARIANT KeyValues, SeekEnum SeekOption) override;
    // From the Start bookmark, else the current row, plus SkipRecords in the
    // direction; a miss leaves the recordset at EOF (BOF going backward).
    HRESULT Find(BSTR Criteria, int32_t SkipRecords, SearchDirectionEnum SearchDirection, VARIANT Start) override;
    HRESULT get_Fields(Fields** pVal) override;
    // Shares the rows (and their Optimize indexes); its position starts on
    // the first row and moves on its own. Closing one leaves the other open.
    HRESULT Clone(LockTypeEnum LockType, _Recordset** ppvObject) override;

    // For the Fields collection: the open snapshot (throws AdoException when
    // closed) and the current row (throws when there is none).
    [[nodiscard]] const std::shared_ptr<RowSet>& OpenRows() const;
    [[nodiscard]] size_t CurrentRow() const;
    [[nodiscard]] CursorLocationEnum Location() const { return cursorLocation_; }

private:
    void Load(const std::u16string& source, const VARIANT& connection, int32_t options);

    CursorLocationEnum cursorLocation_ = adUseServer;
    std::shared_ptr<RowSet> rows_;
    int64_t position_ = -1;
    BStr source_;
    BStr index_;
    ComPtr<CAdoConnection> connection_;
    bool ownConnection_ = false;
};

}  // namespace korvel

#endif

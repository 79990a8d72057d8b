/*
 * Forwards an automation call to index_ and converts its 64-bit count and message into the
 * caller's out values.
 */
#include "routing/objects/CCTurnRestrictions.h"

#include "platform/comrt/BStr.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : u""; }

}  // namespace

CCTurnRestrictions::CCTurnRestrictions()
    : index_(ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl())) {}

HRESULT CCTurnRestrictions::BuildIndex(BSTR MapFile, BSTR SegmentIdField, BSTR turnRestrFile, BSTR turnRestrIndexFile,
                                       BSTR* error, int32_t* Count) {
    // Count is required and error optional; both get their failure values before the guarded work,
    // so an exception there leaves them set.
    if (!Count) return E_POINTER;
    *Count = -1;
    if (error) *error = nullptr;
    return Guarded([&] {
        CIStr message;
        const int64_t written = index_->BuildIndex(View(MapFile), View(SegmentIdField), View(turnRestrFile),
                                                   View(turnRestrIndexFile), &message, nullptr);
        *Count = written > INT32_MAX ? INT32_MAX : int32_t(written);
        // Detach passes ownership of the string to the caller. S_OK follows even with a message,
        // so the outcome must be read from the out values.
        if (error && !message.Text().empty()) *error = BStr(message.Text()).Detach();
        return S_OK;
    });
}

IDispatch* CreateTurnRestrictionsObject() { return NewObject<CCTurnRestrictions>(); }

}  // namespace korvel

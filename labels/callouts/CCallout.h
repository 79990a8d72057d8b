// The Callout automation object: one callout's anchor, text and style, and
// the rectangle its text was drawn in at the last render. It only holds
// data; the render's callout pass reads and writes its record through the
// Callouts collection.
#ifndef KORVEL_LABELS_CALLOUTS_CCALLOUT_H
#define KORVEL_LABELS_CALLOUTS_CCALLOUT_H

#include <korvel/korvel.h>

#include "labels/callouts/SCalloutInfo.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <optional>
#include <string>

namespace korvel {

class CCallout final : public CDispatchObject<CCallout, ICallout> {
public:
    static constexpr const CLSID& kClassId = CLSID_Callout;
    static constexpr bool kSupportsErrorInfo = true;

    // Throws std::bad_alloc.
    CCallout();

    // The record the callout pass reads; with `refreshFont`, its font is
    // first taken from the Font object when there is one.
    SCalloutInfo& Info(bool refreshFont);

    HRESULT get_X(double* pVal) override;
    HRESULT put_X(double newVal) override;
    HRESULT get_Y(double* pVal) override;
    HRESULT put_Y(double newVal) override;
    HRESULT get_Text(BSTR* pVal) override;
    HRESULT put_Text(BSTR newVal) override;
    HRESULT get_BackColor(OLE_COLOR* pVal) override;
    HRESULT put_BackColor(OLE_COLOR newVal) override;
    HRESULT get_LineColor(OLE_COLOR* pVal) override;
    HRESULT put_LineColor(OLE_COLOR newVal) override;
    HRESULT get_Font(ICFont** pVal) override;
    HRESULT put_Font(ICFont* newVal) override;
    HRESULT get_XIndent(int32_t* pVal) override;
    HRESULT put_XIndent(int32_t newVal) override;
    HRESULT get_YIndent(int32_t* pVal) override;
    HRESULT put_YIndent(int32_t newVal) override;
    HRESULT get_Coords(BSTR* pVal) override;
    HRESULT get_Tag(BSTR* pVal) override;
    HRESULT put_Tag(BSTR newVal) override;
    HRESULT get_TextAlignment(eTextAlign* pVal) override;
    HRESULT put_TextAlignment(eTextAlign newVal) override;

private:
    SCalloutInfo m_info;
    // Null until read or put; Nothing may be put.
    ComPtr<ICFont> m_font;
    std::optional<std::u16string> m_tag;
};

// A new Callout with one reference for the caller; null when memory ran out.
IDispatch* CreateCalloutObject();

}  // namespace korvel

#endif

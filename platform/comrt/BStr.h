// korvel::BStr: sole owner of one BSTR, for the library's own code.
//
// A null BSTR and an empty one both read as the empty text; IsNull tells
// them apart where a caller must (a property never set against one set to "").
// Allocation failures throw std::bad_alloc, which the automation boundary
// turns into E_OUTOFMEMORY.
#ifndef KORVEL_PLATFORM_COMRT_BSTR_H
#define KORVEL_PLATFORM_COMRT_BSTR_H

#include <korvel/automation.h>

#include <string>
#include <string_view>

namespace korvel {

class BStr {
public:
    BStr() = default;
    // Copies the text; an empty view gives an empty (not null) string.
    explicit BStr(std::u16string_view text);
    // Copies a zero-terminated or BSTR text; null stays null.
    explicit BStr(const OLECHAR* text);
    BStr(const BStr& other);
    BStr(BStr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    BStr& operator=(const BStr& other);
    BStr& operator=(BStr&& other) noexcept;
    ~BStr() { SysFreeString(text_); }

    // Takes ownership of a string the caller allocated.
    [[nodiscard]] static BStr Attach(BSTR owned) noexcept;
    // Copies a BSTR with its recorded length (embedded zeros kept).
    [[nodiscard]] static BStr CopyOf(BSTR text);

    [[nodiscard]] BSTR get() const noexcept { return text_; }
    [[nodiscard]] bool IsNull() const noexcept { return text_ == nullptr; }
    [[nodiscard]] UINT Length() const noexcept { return SysStringLen(text_); }
    [[nodiscard]] bool empty() const noexcept { return Length() == 0; }

    [[nodiscard]] std::u16string_view View() const noexcept { return {text_ ? text_ : u"", Length()}; }
    [[nodiscard]] std::u16string ToString() const { return std::u16string(View()); }

    // A fresh copy for handing to a caller, who frees it; null stays null.
    [[nodiscard]] BSTR Copy() const;
    // Gives up ownership.
    [[nodiscard]] BSTR Detach() noexcept;
    // Frees the current string and returns the slot for an out-parameter.
    BSTR* Out() noexcept;
    void Reset() noexcept;

private:
    BSTR text_ = nullptr;
};

}  // namespace korvel

#endif

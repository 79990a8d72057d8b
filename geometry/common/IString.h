// Text across the internal interfaces (data sources, the GEOS bridge).
//
// IString is a plain holder: no reference count, owned by whoever creates
// it (usually a local of the caller). CIStr keeps one wide string, empty
// until set.
#ifndef KORVEL_GEOMETRY_COMMON_ISTRING_H
#define KORVEL_GEOMETRY_COMMON_ISTRING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

struct IString {
    // The held text, never null; empty when unset.
    virtual const char16_t* GetText() = 0;
    // Narrow text in `codePage`, NUL-terminated. Answers 0 for a null or
    // empty text and keeps what was held. A negative code page, or one that
    // converts the text to nothing, widens byte by byte with sign extension
    // (0x80 becomes 0xFF80). The held text stops at the first NUL.
    virtual int SetTextA(const char* text, int codePage) = 0;
    // Copies the text; null sets the empty text. Answers 1.
    virtual int SetText(const char16_t* text) = 0;

protected:
    ~IString() = default;
};

class CIStr final : public IString {
public:
    CIStr() = default;
    explicit CIStr(std::u16string text) : text_(std::move(text)) {}

    const char16_t* GetText() override { return text_.c_str(); }
    int SetTextA(const char* text, int codePage) override;
    int SetText(const char16_t* text) override;

    [[nodiscard]] const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
};

// Narrow text to wide as IString::SetTextA converts it: through the code
// page, or byte by byte with sign extension when the page is negative or
// yields nothing. The result stops at the first NUL.
std::u16string WidenWithCodePage(std::string_view bytes, int codePage);

}  // namespace korvel

#endif

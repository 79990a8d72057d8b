// How the data access objects fail: an AdoException carries ADO's HRESULT
// and a description; AdoGuarded turns it into the thread's error info with
// the object's ProgID as source, so a host sees what an ADO host would.
#ifndef KORVEL_PLATFORM_ADO_ADOERRORS_H
#define KORVEL_PLATFORM_ADO_ADOERRORS_H

#include <korvel/automation.h>

#include <new>
#include <stdexcept>
#include <string>

namespace korvel {

// ADO's own error numbers, as callers test them.
inline constexpr HRESULT kAdoErrInvalidArgument = static_cast<HRESULT>(0x800A0BB9u);
inline constexpr HRESULT kAdoErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
inline constexpr HRESULT kAdoErrIllegalOperation = static_cast<HRESULT>(0x800A0C93u);
inline constexpr HRESULT kAdoErrFeatureNotAvailable = static_cast<HRESULT>(0x800A0CB3u);
inline constexpr HRESULT kAdoErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);
inline constexpr HRESULT kAdoErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
inline constexpr HRESULT kAdoErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
// What the provider reports: the database could not run the command.
inline constexpr HRESULT kAdoErrProvider = E_FAIL;

class AdoException : public std::runtime_error {
public:
    AdoException(HRESULT hr, std::u16string text) : std::runtime_error("data access error"), hr_(hr), text_(std::move(text)) {}
    [[nodiscard]] HRESULT hr() const noexcept { return hr_; }
    [[nodiscard]] const std::u16string& text() const noexcept { return text_; }

private:
    HRESULT hr_;
    std::u16string text_;
};

// Sets the thread's error info (source, description) and returns `hr`.
HRESULT ReportAdoError(const char16_t* source, HRESULT hr, const std::u16string& text);

// Runs a member's body: AdoException becomes its error info and HRESULT,
// memory exhaustion E_OUTOFMEMORY, anything else E_FAIL.
template <class Body>
HRESULT AdoGuarded(const char16_t* source, Body&& body) noexcept {
    try {
        return body();
    } catch (const AdoException& e) {
        return ReportAdoError(source, e.hr(), e.text());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return ReportAdoError(source, E_FAIL, u"Unexpected error.");
    }
}

// A property getter's body: a null `out` is E_POINTER; otherwise `out`
// takes what `read` answers, under AdoGuarded.
template <class T, class Read>
HRESULT AdoGetter(const char16_t* source, T* out, Read&& read) noexcept {
    if (!out) return E_POINTER;
    return AdoGuarded(source, [&]() -> HRESULT {
        *out = read();
        return S_OK;
    });
}

inline constexpr const char16_t* kRecordsetSource = u"ADODB.Recordset";
inline constexpr const char16_t* kConnectionSource = u"ADODB.Connection";
inline constexpr const char16_t* kFieldSource = u"ADODB.Field";

}  // namespace korvel

#endif

// How every automation member reports a failure: an error-info object made
// the thread's current one, and the HRESULT the caller sees.
#ifndef KORVEL_TYPELIB_ERRORREPORT_H
#define KORVEL_TYPELIB_ERRORREPORT_H

#include <korvel/korvel.h>

#include <new>

#include "KorvelDispatch.h"

namespace korvel {

// The class of the library with this identifier, or null.
const ClassDesc* FindClass(const CLSID& clsid);

// Sets error info with source = the class's programmatic identifier and
// description = the string-table text of `messageNumber` ("Unknown Error"
// when the table has none). Returns 0x80040000 + messageNumber.
HRESULT ReportError(const CLSID& clsid, uint32_t messageNumber);

// The same with a literal description. Returns DISP_E_EXCEPTION.
HRESULT ReportError(const CLSID& clsid, const char16_t* text);

// Runs the body of an automation member: an exception never crosses the
// boundary; whatever escapes the body becomes E_OUTOFMEMORY, as members
// whose work failed inside report it.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace korvel

#endif

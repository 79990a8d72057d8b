// What a VARIANT type tag may be, and how large the values it names are.
// Shared by the VARIANT and SAFEARRAY functions.
#ifndef KORVEL_PLATFORM_COMRT_VARTYPE_H
#define KORVEL_PLATFORM_COMRT_VARTYPE_H

#include <korvel/automation.h>

#include <cstddef>

namespace korvel {

// The private reader types carry a borrowed pointer in byref: nothing owns
// it, so clearing forgets it and copying copies the pointer.
[[nodiscard]] constexpr bool IsReaderType(VARTYPE vt) { return vt == VT_TABLEREADER || vt == VT_SPATIALREADER; }

// S_OK when `vt` may tag a VARIANT (a base type, optionally with VT_ARRAY or
// VT_BYREF, or one of the reader types), DISP_E_BADVARTYPE otherwise.
[[nodiscard]] HRESULT ValidateVariantType(VARTYPE vt);

// Bytes one value of base type `vt` takes in memory (an array element or the
// target of a reference); 0 for types that cannot be stored that way.
[[nodiscard]] size_t ValueSize(VARTYPE vt);

}  // namespace korvel

#endif

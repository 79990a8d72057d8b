// Type information built from the generated dispatch tables: what
// IDispatch::GetTypeInfo hands out. One ITypeInfo describes a dispatch
// interface (its members as FUNC_DISPATCH functions with the DISPIDs
// GetIDsOfNames answers) or an enumeration of the same library (its members
// as constants). Interface and enumeration types named by parameters are
// reached through GetRefTypeInfo.
#ifndef KORVEL_PLATFORM_COMRT_TYPEINFO_H
#define KORVEL_PLATFORM_COMRT_TYPEINFO_H

#include "platform/comrt/Dispatch.h"

namespace korvel {

// A new type information object for `table` with one reference, or null
// when memory ran out.
ITypeInfo* CreateDispatchTypeInfo(const DispatchTable& table);

}  // namespace korvel

#endif

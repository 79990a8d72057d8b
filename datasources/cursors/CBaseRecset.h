// The common base of the record cursors: the interlocked reference count and
// a QueryInterface that hands out nothing.
#ifndef KORVEL_DATASOURCES_CURSORS_CBASERECSET_H
#define KORVEL_DATASOURCES_CURSORS_CBASERECSET_H

#include "datasources/IRecset.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

using CBaseRecset = CInternalObject<IRecset>;

// A feature id as a 32-bit record number, the way the cursors take it: the
// value converted to VT_I4. False when it does not convert.
bool FeatureIdToInt32(const VARIANT* featureId, int32_t* value);

}  // namespace korvel

#endif

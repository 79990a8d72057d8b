// The exceptions the shape code raises, in one place.
#ifndef KORVEL_GEOMETRY_SHAPE_SHAPEERRORS_H
#define KORVEL_GEOMETRY_SHAPE_SHAPEERRORS_H

#include "geometry/common/Exceptions.h"

namespace korvel {

// Cause of the archive exception raised for a truncated or malformed record.
inline constexpr int kArchiveBadFormat = CArchiveException::badFormat;

[[noreturn]] inline void RaiseUserError() { throw CUserException(); }
[[noreturn]] inline void RaiseInvalidArgument() { throw CInvalidArgException(); }
[[noreturn]] inline void RaiseArchiveError(int cause) { throw CArchiveException(cause); }

}  // namespace korvel

#endif

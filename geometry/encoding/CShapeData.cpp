/*
 * Copies bytes from the borrowed array; position_ never exceeds size_, so the subtraction in the
 * check cannot wrap.
 */
#include "geometry/encoding/CShapeData.h"

#include "geometry/shape/ShapeErrors.h"

#include <cstring>

namespace korvel {

uint32_t CShapeData::Read(void* buffer, uint32_t count) {
    if (count > size_ - position_) RaiseUserError();
    if (count > 0) std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

}  // namespace korvel

// Random UUIDs and their text form.
#ifndef KORVEL_PLATFORM_KERNEL_UUID_H
#define KORVEL_PLATFORM_KERNEL_UUID_H

#include <korvel/automation.h>

#include <string>

namespace korvel::kernel {

// A new random (version 4) UUID.
GUID NewUuid();

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal, no
// braces: the first three groups are the numeric fields, the last two the
// eight bytes in order.
std::u16string UuidToText(const GUID& id);

}  // namespace korvel::kernel

#endif

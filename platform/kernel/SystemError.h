// The system's description of an error number.
#ifndef KORVEL_PLATFORM_KERNEL_SYSTEMERROR_H
#define KORVEL_PLATFORM_KERNEL_SYSTEMERROR_H

#include <string>

namespace korvel::kernel {

// The C library's text for an errno value ("No such file or directory");
// empty for a number the system does not know.
std::u16string SystemErrorText(int errorNumber);

}  // namespace korvel::kernel

#endif

// Holds a critical section for the lifetime of a scope.
#ifndef KORVEL_GEOMETRY_COMMON_LOCKGUARD_H
#define KORVEL_GEOMETRY_COMMON_LOCKGUARD_H

#include "platform/kernel/CriticalSection.h"

namespace korvel {

// Enters the section on construction and leaves it on destruction. The
// section is re-entrant: a thread that already holds it may nest guards.
class CLockGuard {
public:
    explicit CLockGuard(kernel::CriticalSection& section) : section_(section) { section_.Lock(); }
    ~CLockGuard() { section_.Unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    kernel::CriticalSection& section_;
};

}  // namespace korvel

#endif

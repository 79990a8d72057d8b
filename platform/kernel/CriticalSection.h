// A lock a thread may take again while it holds it, standing in for the
// critical sections the system's process-wide locks are built on.
#ifndef KORVEL_PLATFORM_KERNEL_CRITICALSECTION_H
#define KORVEL_PLATFORM_KERNEL_CRITICALSECTION_H

#include <mutex>

namespace korvel::kernel {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() { mutex_.lock(); }
    bool TryLock() { return mutex_.try_lock(); }
    void Unlock() { mutex_.unlock(); }

    // For std::lock_guard and friends.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace korvel::kernel

#endif

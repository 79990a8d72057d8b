// Makes writes fail as on a full disk: while a DiskFull lives, no file of
// the process may grow past the given size (the write fails with EFBIG
// instead of raising SIGXFSZ).
#ifndef KORVEL_TESTS_SUPPORT_DISKFULL_H
#define KORVEL_TESTS_SUPPORT_DISKFULL_H

#include <csignal>
#include <sys/resource.h>

namespace korvel::testsupport {

class DiskFull {
public:
    explicit DiskFull(rlim_t bytes) {
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace korvel::testsupport

#endif

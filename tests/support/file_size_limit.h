// A file-size limit (RLIMIT_FSIZE) in force while the object lives: a write
// beyond it fails with EFBIG, as on a full disk, also for root, for whom
// permission bits do not stop a write. SIGXFSZ is ignored meanwhile, so the
// write fails instead of ending the process; both are restored at the end.
// The limit is the whole process's: one test thread uses it at a time.
#pragma once
#include <signal.h>
#include <sys/resource.h>

namespace test_support {

class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit now = old_;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_{};
};

}  // namespace test_support

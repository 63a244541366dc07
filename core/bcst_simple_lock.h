// BcstSimpleLock: the mutual-exclusion lock of the core, the remote link and
// the service client. Recursive: the holding thread may take it again and
// must release it as often. Owned by the object whose data it guards; any
// thread may lock it. No try-lock, no time-out.
#pragma once

#include <mutex>

class BcstSimpleLock {
public:
    BcstSimpleLock() = default;
    ~BcstSimpleLock() = default;
    BcstSimpleLock(const BcstSimpleLock&) = delete;
    BcstSimpleLock& operator=(const BcstSimpleLock&) = delete;

    // Blocks until the lock is free (or already held by this thread).
    void Lock() { mutex_.lock(); }
    // Releases one hold; only the holding thread may call it.
    void UnLock() { mutex_.unlock(); }

    // Holds the lock for one scope. Prefer it to Lock/UnLock pairs: it also
    // releases the lock when a stuck worker thread is cancelled by
    // SimpleThread::Stop and its stack unwinds.
    class Guard {
    public:
        explicit Guard(BcstSimpleLock& lock) : lock_(lock) { lock_.Lock(); }
        ~Guard() { lock_.UnLock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        BcstSimpleLock& lock_;
    };

private:
    std::recursive_mutex mutex_;
};

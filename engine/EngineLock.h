#pragma once

#include <pthread.h>

namespace padchorus {

// The engine lock: recursive, and priority-inheriting, so that while the real-time timer or a
// JACK callback waits for it, whichever thread holds it runs at the waiter's priority and
// cannot be pushed aside by ordinary threads (no priority inversion). Every hold is short and
// bounded; nothing slow (files, parsing, port changes) happens under it.
//
// Any thread. Meets the standard Lockable requirements, so std::lock_guard and
// std::unique_lock work with it.
class EngineLock {
public:
    EngineLock();
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    void lock();
    void unlock();
    // Never waits: false when another thread holds the lock.
    bool try_lock();

private:
    pthread_mutex_t mutex_;
};

}  // namespace padchorus

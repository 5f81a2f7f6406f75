#include "EngineLock.h"

namespace padchorus {

// Where the system cannot give priority inheritance the mutex is still a correct recursive
// lock; only the protection against inversion is lost.
EngineLock::EngineLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&mutex_, &attributes) != 0) {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex_, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

EngineLock::~EngineLock() {
    pthread_mutex_destroy(&mutex_);
}

void EngineLock::lock() {
    pthread_mutex_lock(&mutex_);
}

void EngineLock::unlock() {
    pthread_mutex_unlock(&mutex_);
}

bool EngineLock::try_lock() {
    return pthread_mutex_trylock(&mutex_) == 0;
}

}  // namespace padchorus

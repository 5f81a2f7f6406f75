#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Per thread, so that a test can play the part of a MIDI or timer thread while its other
// threads (the message loop, the test framework) allocate freely.
thread_local bool countingThisThread = false;
std::atomic<long> allocations{0};
}  // namespace

namespace padchorus::test {

CountedAllocations::CountedAllocations() {
    countingThisThread = true;
}

CountedAllocations::~CountedAllocations() {
    countingThisThread = false;
}

long countedAllocations() {
    return allocations.load();
}

}  // namespace padchorus::test

// The replacement operator new takes its memory from malloc, so free is the matching release;
// GCC cannot see through the replacement and warns at -O2.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (countingThisThread) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

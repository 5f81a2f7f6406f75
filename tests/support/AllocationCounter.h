#pragma once

// Linking this library replaces the process's global operator new, so a test can count the
// allocations made on the threads it cares about. A binary that links it must not also
// contain tests that allocate while counting.
namespace padchorus::test {

// Counts every allocation made on the calling thread for as long as it lives.
class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;
};

// Any thread: allocations counted since the program started.
long countedAllocations();

}  // namespace padchorus::test

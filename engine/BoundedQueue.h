#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace padchorus {

// A fixed-capacity queue of plain records that any number of threads may push to and one
// thread pops from, without locks or allocation: each slot carries a sequence number that
// tells producers and the consumer whose turn it is (Dmitry Vyukov's bounded queue). A push
// to a full queue fails at once instead of waiting. Capacity must be a power of two.
template <typename Record, size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "capacity must be a power of two");

public:
    BoundedQueue() {
        for (size_t index = 0; index < Capacity; ++index) {
            slots_[index].sequence.store(index, std::memory_order_relaxed);
        }
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Any thread, real-time safe. False when the queue is full; the record is then dropped.
    bool push(const Record& record) {
        size_t position = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & (Capacity - 1)];
            const size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const intptr_t lag = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
            if (lag == 0) {
                if (tail_.compare_exchange_weak(position, position + 1,
                                                std::memory_order_relaxed)) {
                    slot.record = record;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                position = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // The consumer thread only. False when nothing is queued.
    bool pop(Record& record) {
        const size_t position = head_;
        Slot& slot = slots_[position & (Capacity - 1)];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence != position + 1) return false;
        record = slot.record;
        slot.sequence.store(position + Capacity, std::memory_order_release);
        head_ = position + 1;
        return true;
    }

private:
    struct Slot {
        std::atomic<size_t> sequence{0};
        Record record{};
    };

    Slot slots_[Capacity];
    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) size_t head_ = 0;
};

}  // namespace padchorus

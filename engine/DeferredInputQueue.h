#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace padchorus {

// Incoming messages that a real-time input thread could not hand to the engine at once because
// the engine lock was taken; the next holder of the lock handles them first, in arrival order.
// Fixed size, no allocation, no lock of its own.
//
// Threads: push is called by one real-time input thread at a time; drain and empty only with
// the engine lock held, so consumers never overlap.
class DeferredInputQueue {
public:
    // Longer messages (system exclusive) never reach the core and are not queued.
    static constexpr size_t kMaxMessageSize = 16;
    // The longest port name JACK gives, terminator included.
    static constexpr size_t kMaxSourceName = 320;
    static constexpr size_t kCapacity = 512;

    struct Entry {
        char sourceName[kMaxSourceName];
        uint8_t bytes[kMaxMessageSize];
        uint8_t size;
    };

    // False when the message is too long or the queue is full; the message is then lost.
    bool push(const char* sourceName, const uint8_t* bytes, size_t size);
    bool empty() const;

    template <typename Handle>
    void drain(Handle handle) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        while (tail != head_.load(std::memory_order_acquire)) {
            handle(entries_[tail % kCapacity]);
            ++tail;
            tail_.store(tail, std::memory_order_release);
        }
    }

private:
    std::array<Entry, kCapacity> entries_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

}  // namespace padchorus

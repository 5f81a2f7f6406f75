#include "DeferredInputQueue.h"

#include <cstring>

namespace padchorus {

bool DeferredInputQueue::push(const char* sourceName, const uint8_t* bytes, size_t size) {
    if (size == 0 || size > kMaxMessageSize) return false;
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kCapacity) return false;
    Entry& entry = entries_[head % kCapacity];
    std::strncpy(entry.sourceName, sourceName, kMaxSourceName - 1);
    entry.sourceName[kMaxSourceName - 1] = '\0';
    std::memcpy(entry.bytes, bytes, size);
    entry.size = static_cast<uint8_t>(size);
    head_.store(head + 1, std::memory_order_release);
    return true;
}

bool DeferredInputQueue::empty() const {
    return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
}

}  // namespace padchorus

#pragma once

#include <chrono>
#include <cstdint>

namespace padchorus {

// The system's millisecond counter: monotonic, cut to 32 bits so it wraps after about
// 49.7 days exactly like the clock the core compares with unsigned arithmetic.
inline uint32_t millisecondCounter() {
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

}  // namespace padchorus

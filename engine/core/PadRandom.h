#pragma once

#include <cstdint>

namespace padchorus {

// The random draws of pad actions (random chord tone, octave jumps). The engine's own
// generator rather than the C library's rand(), which takes a lock on the real-time threads
// and whose sequence other code in the process can move. The same seed gives the same draws.
class PadRandom {
public:
    void seed(uint32_t seed) { state_ = seed; }

    // 0 .. bound - 1; bound must be positive.
    int below(int bound) { return static_cast<int>(next() % static_cast<uint32_t>(bound)); }

private:
    // SplitMix32-style: every seed, 0 included, gives a well-mixed sequence.
    uint32_t next() {
        state_ += 0x9E3779B9u;
        uint32_t z = state_;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }

    uint32_t state_ = 1;
};

}  // namespace padchorus

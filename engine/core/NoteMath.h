#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

// Folds a computed note into 0..127 by whole octaves, keeping its pitch class.
inline uint8_t foldNote(int n) {
    if (n < 0) n += 12 * ((11 - n) / 12);
    if (n > 127) n -= 12 * ((n - 116) / 12);
    return static_cast<uint8_t>(n);
}

inline uint8_t octaveShift(int n, OctaveShift octave) {
    return foldNote(n + 12 * static_cast<int>(octave));
}

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "ChordTypes.h"

namespace padchorus {

// The chord type that expansion applies, and where each iterator pad pair stands.
struct ChordTypeState {
    uint8_t currentType = kChordTypeOff;
    uint8_t sequencePosition[kChordTypeSequenceCount] = {};
};

}  // namespace padchorus

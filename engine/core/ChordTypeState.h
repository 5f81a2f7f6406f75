#pragma once

#include <cstdint>

namespace padchorus {

constexpr int kChordTypeSequences = 4;

struct ChordTypeState {
    uint8_t currentType = 0;
    uint8_t sequencePosition[kChordTypeSequences] = {};
};

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "config/ConfigEnums.h"

namespace padchorus {

constexpr int kChordTypeCount = 17;
constexpr int kMaxChordIntervals = 4;
constexpr uint8_t kChordTypeOff = 0;

struct ChordType {
    const char* name;
    uint8_t intervals[kMaxChordIntervals];  // semitones above the pressed note
    uint8_t intervalCount;
};

// Indexed by type number; CHORD_BYPASS + index is the pad action that selects the type.
// clang-format off
constexpr ChordType kChordTypes[kChordTypeCount] = {
    {"Off", {}, 0},
    {"Power", {7, 12}, 2},
    {"Major", {4, 7}, 2},
    {"Minor", {3, 7}, 2},
    {"Sus2", {2, 7}, 2},
    {"Sus4", {5, 7}, 2},
    {"Dom 7", {4, 7, 10}, 3},
    {"Min 7", {3, 7, 10}, 3},
    {"Maj 7", {4, 7, 11}, 3},
    {"Dim", {3, 6}, 2},
    {"Aug", {4, 8}, 2},
    {"Dim 7", {3, 6, 9}, 3},
    {"Add9", {4, 7, 14}, 3},
    {"Maj 6", {4, 7, 9}, 3},
    {"Min 6", {3, 7, 9}, 3},
    {"Half-dim", {3, 6, 10}, 3},
    {"Quartal", {5, 10}, 2},
};
// clang-format on

static_assert(static_cast<int>(PadAction::CHORD_QUARTAL) -
                      static_cast<int>(PadAction::CHORD_BYPASS) + 1 ==
                  kChordTypeCount,
              "one CHORD_ pad action per chord type, in type order");

constexpr int kChordTypeSequenceCount = 4;
constexpr int kMaxSequenceLength = 7;

// The types an iterator pad pair steps through, in order.
struct ChordTypeSequence {
    uint8_t types[kMaxSequenceLength];
    uint8_t length;
};

constexpr ChordTypeSequence kChordTypeSequences[kChordTypeSequenceCount] = {
    {{9, 3, 1, 4, 5, 2, 10}, 7},  // Dim, Minor, Power, Sus2, Sus4, Major, Aug
    {{2, 8, 13, 12, 6}, 5},       // Major, Maj 7, Maj 6, Add9, Dom 7
    {{3, 7, 14, 15, 9, 11}, 6},   // Minor, Min 7, Min 6, Half-dim, Dim, Dim 7
    {{0, 4, 5, 6, 15, 11}, 6},    // Off, Sus2, Sus4, Dom 7, Half-dim, Dim 7
};

static_assert(static_cast<int>(PadAction::CHORD_ITER4_DOWN) -
                      static_cast<int>(PadAction::CHORD_ITER1_UP) + 1 ==
                  2 * kChordTypeSequenceCount,
              "an UP and a DOWN pad action per sequence, in sequence order");

// The type a control-change value selects: the 0..127 range cut into 17 near-equal bands.
constexpr uint8_t chordTypeForValue(uint8_t value) {
    return static_cast<uint8_t>(kChordTypeCount * (value & 127) / 128);
}

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "ChordSet.h"

namespace padchorus {

// The chord's root as a pitch class 0..11, found by stacking thirds over its pitch classes:
// the pitch class from which the longest chain of thirds runs through the chord wins, the
// lowest on a tie. A chord of one or two notes is named by its lowest note; an empty chord
// reads as C.
uint8_t chordRoot(const ChordSet& chord);

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "ChordSet.h"

namespace padchorus {

// The chord's root as a pitch class 0..11, found by stacking thirds over its pitch classes.
uint8_t chordRoot(const ChordSet& chord);

}  // namespace padchorus

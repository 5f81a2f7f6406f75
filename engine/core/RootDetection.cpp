#include "RootDetection.h"

#include "EngineCore.h"

namespace padchorus {

uint8_t chordRoot(const ChordSet& chord) {
    return chord.size > 0 ? static_cast<uint8_t>(chord.notes[0] % 12) : 0;
}

void EngineCore::updateRootDetection() {}

}  // namespace padchorus

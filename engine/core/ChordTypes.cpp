#include "EngineCore.h"

namespace padchorus {

void EngineCore::selectChordType(uint8_t) {}
void EngineCore::chordTypePad(uint8_t, const ControllerConfig&) {}
void EngineCore::expandNote(uint8_t, uint8_t) {}
void EngineCore::revoiceChord() {}

}  // namespace padchorus

#include "EngineCore.h"

namespace padchorus {

void EngineCore::chordNoteDown(uint8_t, uint8_t) {}
void EngineCore::chordNoteUp(uint8_t) {}
void EngineCore::transposeKeyDown(uint8_t) {}
void EngineCore::transposeKeyUp(uint8_t) {}
void EngineCore::latchController(uint8_t) {}
void EngineCore::replayChordOn(uint8_t, uint8_t) {}
void EngineCore::replayChordOff(uint8_t) {}
void EngineCore::chordOutputOn(uint8_t, uint8_t) {}
void EngineCore::chordOutputOff(uint8_t) {}
void EngineCore::chordOutputsAllOff() {}
void EngineCore::sustainPassthrough(uint8_t, uint8_t, uint8_t) {}
void EngineCore::serviceRebuildRequest() {}
void EngineCore::serviceLatchRelease(uint32_t) {}
void EngineCore::serviceReleaseDelay(uint32_t) {}
void EngineCore::serviceDebounceWindow(uint32_t) {}

}  // namespace padchorus

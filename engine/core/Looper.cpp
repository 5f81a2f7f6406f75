#include "Looper.h"

namespace padchorus {

void Looper::configureLooper(const Config& config) { chordLoopMode_ = config.chordLoopMode; }
void Looper::recordNoteOn(uint8_t, uint8_t, uint8_t) {}
void Looper::recordNoteOff(uint8_t, uint8_t) {}
void Looper::recordChordOn(uint8_t, uint8_t) {}
void Looper::recordChordOff(uint8_t) {}
bool Looper::noteControl(uint8_t, uint8_t, const char*) { return false; }
bool Looper::ccControl(uint8_t, uint8_t, uint8_t, const char*) { return false; }
void Looper::looperAction(LooperAction) {}
void Looper::looperTick() {}

void Looper::addTransposeOffset(int semitones) {
    transposeOffset_ += semitones;
    if (transposeOffset_ > 48) transposeOffset_ = 48;
    if (transposeOffset_ < -48) transposeOffset_ = -48;
}

}  // namespace padchorus

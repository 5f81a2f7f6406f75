#include "BassVoice.h"

namespace padchorus {

void BassVoice::attachBassVoice(const ControllerConfig& controller, const ChordSet& chord,
                                MidiInterface& output) {
    controller_ = &controller;
    chord_ = &chord;
    output_ = &output;
}

void BassVoice::bassHit(uint8_t, PadAction, OctaveShift, uint8_t) {}
void BassVoice::bassFollowChord() {}
void BassVoice::bassStop() {}
void BassVoice::bassReleasePedal() {}
void BassVoice::bassTick() {}

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "ChordSet.h"
#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

class Looper;

// A monophonic bass line for one controller that follows the shared chord. All of its
// output goes to the default port, with flush() after every send.
class BassVoice {
public:
    void attachBassVoice(const ControllerConfig& controller, const ChordSet& chord,
                         MidiInterface& output);
    void setLooper(Looper* looper) { looper_ = looper; }

    void bassHit(uint8_t velocity, PadAction action, OctaveShift octave,
                 uint8_t approachThreshold);
    void bassFollowChord();
    void bassStop();
    void bassReleasePedal();
    void bassTick();

private:
    const ControllerConfig* controller_ = nullptr;
    const ChordSet* chord_ = nullptr;
    MidiInterface* output_ = nullptr;
    Looper* looper_ = nullptr;
};

}  // namespace padchorus

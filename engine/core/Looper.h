#pragma once

#include <cstdint>

#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

class EngineCore;

// Records what the engine plays as timed events, closes them into a loop and replays it.
class Looper {
public:
    void bindOutput(MidiInterface& output) { output_ = &output; }
    void configureLooper(const Config& config);
    // Chord events are replayed through the core so that pads follow a looped chord.
    void setCore(EngineCore* core) { core_ = core; }

    void recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel);
    void recordNoteOff(uint8_t note, uint8_t channel);
    void recordChordOn(uint8_t note, uint8_t velocity);
    void recordChordOff(uint8_t note);

    // Looper controls; true when the message was a control and must go no further.
    bool noteControl(uint8_t channel, uint8_t note, const char* sourceDevice);
    bool ccControl(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void looperAction(LooperAction action);
    void looperTick();

    bool transposeMode() const { return transposeMode_; }
    int transposeOffset() const { return transposeOffset_; }
    // Clamped to -48..+48.
    void addTransposeOffset(int semitones);
    ChordLoopMode chordLoopMode() const { return chordLoopMode_; }

private:
    MidiInterface* output_ = nullptr;
    EngineCore* core_ = nullptr;
    bool transposeMode_ = false;
    int transposeOffset_ = 0;
    ChordLoopMode chordLoopMode_ = ChordLoopMode::OUTPUT;
};

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "Looper.h"

namespace padchorus {

// The core's side of the looper: what the core records into it, the controls it hands it and
// whether the sends at hand come from its replay. Works without a looper attached (a core
// bound straight to an output): nothing is recorded and no message is a looper control.
class LooperLink {
public:
    void attach(Looper& looper) { looper_ = &looper; }
    bool attached() const { return looper_ != nullptr; }

    // Set while the looper replays recorded chord events through the core, so that what the
    // replay causes is not recorded a second time.
    void setReplaying(bool replaying) { replaying_ = replaying; }
    bool replaying() const { return replaying_; }

    void recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel) {
        if (looper_) looper_->recordNoteOn(note, velocity, channel);
    }
    void recordNoteOff(uint8_t note, uint8_t channel) {
        if (looper_) looper_->recordNoteOff(note, channel);
    }
    void recordChordOn(uint8_t note, uint8_t velocity) {
        if (looper_) looper_->recordChordOn(note, velocity);
    }
    void recordChordOff(uint8_t note) {
        if (looper_) looper_->recordChordOff(note);
    }
    // The loop records the keys of the chord rather than (only) the chord outputs.
    bool recordsChordInput() const {
        return looper_ && looper_->chordLoopMode() != ChordLoopMode::OUTPUT;
    }
    bool recordsChordOutput() const {
        return looper_ && !replaying_ && looper_->chordLoopMode() == ChordLoopMode::OUTPUT;
    }
    bool transposeMode() const { return looper_ && looper_->transposeMode(); }
    void addTransposeOffset(int semitones) {
        if (looper_) looper_->addTransposeOffset(semitones);
    }

    bool noteControl(uint8_t channel, uint8_t note, const char* sourceDevice) {
        return looper_ && looper_->noteControl(channel, note, sourceDevice);
    }
    void ccControl(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice) {
        if (looper_) looper_->ccControl(channel, number, value, sourceDevice);
    }
    void tick() {
        if (looper_) looper_->looperTick();
    }
    void stopPlayback() {
        if (looper_) looper_->stopPlayback();
    }

private:
    Looper* looper_ = nullptr;
    bool replaying_ = false;
};

}  // namespace padchorus

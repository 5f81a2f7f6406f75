#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

// A faded note goes once velocity x decay falls below this, i.e. below velocity 5 at 100 %.
constexpr uint32_t kFadeOutProduct = 500;

uint8_t clampNote(int note) {
    if (note < 0) return 0;
    return note > 127 ? 127 : static_cast<uint8_t>(note);
}

}  // namespace

void Looper::looperTick() {
    if (!output_ || loopLength_ == 0) return;
    if (state_ != LooperState::LOOPING && state_ != LooperState::OVERDUBBING) return;
    const uint32_t t = now();
    const uint32_t previous = lastTick_;
    const bool started = hasLastTick_;
    lastTick_ = t;
    hasLastTick_ = true;
    if (!started) {
        // Playback counts from this tick, so overdubs are placed against it; after a STOP
        // and restart the loop no longer lines up with the original take's start.
        recordStart_ = t - playPosition_;
        return;
    }
    if (previous == t) return;
    uint32_t elapsed = t - previous;
    uint32_t position = playPosition_;
    while (elapsed >= loopLength_ - position) {
        playRange(position, loopLength_);
        elapsed -= loopLength_ - position;
        position = 0;
        wrapLoop();
        if (elapsed == 0) {
            playPosition_ = 0;
            return;
        }
    }
    playRange(position, position + elapsed);
    playPosition_ = position + elapsed;
}

void Looper::wrapLoop() {
    stopSounding();
    if (currentDecay_ != 0) frippertronicsPass();
}

void Looper::playRange(uint32_t from, uint32_t to) {
    if (from >= to) return;
    // Replayed chord events can make the core record into an overdub; those wait their turn.
    const int count = eventCount_;
    for (int i = 0; i < count; ++i) {
        LoopEvent& event = events_[i];
        if (event.time < from || event.time >= to) continue;
        if (event.fresh) {
            event.fresh = false;
        } else {
            playEvent(event);
        }
    }
}

void Looper::playEvent(const LoopEvent& event) {
    switch (event.type) {
        case LoopEvent::NOTE_ON:
            output_->noteOn(event.number, event.value, event.channel, nullptr);
            addSounding(event.number, event.channel);
            break;
        case LoopEvent::NOTE_OFF:
            output_->noteOff(event.number, 0, event.channel, nullptr);
            removeSounding(event.number, event.channel);
            break;
        case LoopEvent::CONTROL_CHANGE:
            output_->controlChange(event.number, event.value, event.channel, nullptr);
            break;
        case LoopEvent::CHORD_ON:
        case LoopEvent::CHORD_OFF:
            replayChord(event);
            break;
        default:
            break;
    }
}

// Chord events drive the core's chord as if the player held it; the flag keeps what that
// causes from being recorded a second time. The replayed chord is kept by recorded note, so
// the notes the core holds are found again however transposition has moved them since.
void Looper::replayChord(const LoopEvent& event) {
    const uint8_t recorded = event.number & 127;
    if (event.type == LoopEvent::CHORD_ON) {
        replayedVelocity_[recorded] = event.value > 0 ? event.value : 1;
        sendChordOn(recorded, event.value);
    } else {
        replayedVelocity_[recorded] = 0;
        sendChordOff(recorded);
    }
}

void Looper::sendChordOn(uint8_t recorded, uint8_t velocity) {
    if (!core_) return;
    core_->setLooperReplay(true);
    core_->replayChordOn(clampNote(recorded + transposeOffset_), velocity);
    core_->setLooperReplay(false);
}

void Looper::sendChordOff(uint8_t recorded) {
    if (!core_) return;
    core_->setLooperReplay(true);
    core_->replayChordOff(clampNote(recorded + transposeOffset_));
    core_->setLooperReplay(false);
}

// A stopped loop takes back the chord it was driving, so its chord outputs do not hang on.
void Looper::releaseReplayedChord() {
    for (int n = 0; n < kNotes; ++n) {
        if (replayedVelocity_[n] == 0) continue;
        replayedVelocity_[n] = 0;
        sendChordOff(static_cast<uint8_t>(n));
    }
}

// Without this the loop's next chord-offs, no longer transposed, would miss the transposed
// notes and leave them in the chord.
void Looper::untransposeReplayedChord() {
    if (transposeOffset_ == 0) return;
    for (int n = 0; n < kNotes; ++n) {
        if (replayedVelocity_[n] != 0) sendChordOff(static_cast<uint8_t>(n));
    }
    transposeOffset_ = 0;
    for (int n = 0; n < kNotes; ++n) {
        if (replayedVelocity_[n] != 0) sendChordOn(static_cast<uint8_t>(n), replayedVelocity_[n]);
    }
}

void Looper::addSounding(uint8_t note, uint8_t channel) {
    sounding_[(channel - 1) & 15][note & 127] = true;
}

void Looper::removeSounding(uint8_t note, uint8_t channel) {
    sounding_[(channel - 1) & 15][note & 127] = false;
}

void Looper::stopSounding() {
    for (int c = 0; c < 16; ++c) {
        for (int n = 0; n < kNotes; ++n) {
            if (!sounding_[c][n]) continue;
            sounding_[c][n] = false;
            output_->noteOff(static_cast<uint8_t>(n), 0, static_cast<uint8_t>(c + 1), nullptr);
        }
    }
}

// Fades every note-on from the decay start on and drops those that became too quiet, each
// with its note-off; the undo point and the decay start follow the events they marked.
void Looper::frippertronicsPass() {
    bool marked[kMaxEvents] = {};
    markFadedNotes(marked);
    const uint32_t decay = currentDecay_;
    uint16_t kept = 0;
    uint16_t newUndoCount = 0;
    uint16_t newDecayStart = 0;
    for (uint16_t i = 0; i < eventCount_; ++i) {
        if (i == undoCount_) newUndoCount = kept;
        if (i == decayStart_) newDecayStart = kept;
        if (marked[i]) continue;
        LoopEvent event = events_[i];
        if (i >= decayStart_ && event.type == LoopEvent::NOTE_ON) {
            const uint32_t faded = event.value * decay / 100;
            event.value = static_cast<uint8_t>(faded > 127 ? 127 : faded);
        }
        events_[kept++] = event;
    }
    if (undoCount_ >= eventCount_) newUndoCount = kept;
    if (decayStart_ >= eventCount_) newDecayStart = kept;
    eventCount_ = kept;
    undoCount_ = newUndoCount;
    decayStart_ = newDecayStart;
}

// Each removed note-on takes the first later note-off of its note and channel that no earlier
// removed note-on has taken; one forward pass pairs them in that order.
void Looper::markFadedNotes(bool marked[]) const {
    uint16_t awaitingOff[16][128] = {};
    for (int i = decayStart_; i < eventCount_; ++i) {
        const LoopEvent& event = events_[i];
        uint16_t& awaiting = awaitingOff[(event.channel - 1) & 15][event.number & 127];
        if (event.type == LoopEvent::NOTE_ON &&
            static_cast<uint32_t>(event.value) * currentDecay_ < kFadeOutProduct) {
            marked[i] = true;
            ++awaiting;
        } else if (event.type == LoopEvent::NOTE_OFF && awaiting > 0) {
            marked[i] = true;
            --awaiting;
        }
    }
}

}  // namespace padchorus

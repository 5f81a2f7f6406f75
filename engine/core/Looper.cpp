#include "Looper.h"

#include <cstring>

#include "DeviceMatch.h"
#include "EngineCore.h"

namespace padchorus {

namespace {

constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kCCPressThreshold = 64;

int boundedCount(int count, int capacity) {
    return count > capacity ? capacity : count;
}

}  // namespace

void Looper::configureLooper(const Config& config) {
    std::strncpy(inputDevice_, config.looperInputDevice, kDeviceNameSize - 1);
    inputDevice_[kDeviceNameSize - 1] = '\0';
    inputChannel_ = config.looperInputChannel;
    chordLoopMode_ = config.chordLoopMode;
    // A fade the player switched off stays off through a save that keeps its setting.
    if (config.frippertronicsDecay != configuredDecay_) {
        configuredDecay_ = config.frippertronicsDecay;
        currentDecay_ = config.frippertronicsDecay;
    }
    controlCount_ = 0;
    doubleTapCount_ = 0;
    std::memset(lastPress_, 0, sizeof(lastPress_));
    if (config.looperEnabled) {
        controlCount_ =
            static_cast<uint8_t>(boundedCount(config.looperControlCount, kMaxLooperControls));
        std::memcpy(controls_, config.looperControls, sizeof(controls_));
        doubleTapCount_ =
            static_cast<uint8_t>(boundedCount(config.looperDoubleTapCount, kMaxLooperDoubleTaps));
        std::memcpy(doubleTaps_, config.looperDoubleTaps, sizeof(doubleTaps_));
        // With no control left, nothing could stop or close what runs: it stops now.
        if (controlCount_ == 0) stopPlayback();
    } else if (state_ != LooperState::IDLE) {
        stopSounding();
        releaseReplayedChord();
        clearEvents();
        state_ = LooperState::IDLE;
    }
}

// The host clears the chord set; the replayed chord notes went with it.
void Looper::forgetReplayedChord() {
    std::memset(replayedVelocity_, 0, sizeof(replayedVelocity_));
}

// The core has already moved the replayed chord by the whole step. When the offset stops at
// its limit, the loop's chord-offs would look for the notes where the limited offset puts them
// and miss them, so the replayed chord is taken back where it is and replayed from there.
void Looper::addTransposeOffset(int semitones) {
    const int moved = transposeOffset_ + semitones;
    const int limited = moved > kMaxTransposeOffset    ? kMaxTransposeOffset
                        : moved < -kMaxTransposeOffset ? -kMaxTransposeOffset
                                                       : moved;
    transposeOffset_ = moved;
    if (limited == moved) return;
    for (int n = 0; n < kNotes; ++n) {
        if (replayedVelocity_[n] != 0) sendChordOff(static_cast<uint8_t>(n));
    }
    transposeOffset_ = limited;
    for (int n = 0; n < kNotes; ++n) {
        if (replayedVelocity_[n] != 0) sendChordOn(static_cast<uint8_t>(n), replayedVelocity_[n]);
    }
}

// ---- recording ----

bool Looper::records() const {
    return state_ == LooperState::RECORDING || state_ == LooperState::OVERDUBBING;
}

// The take starts with the first note it plays, not with the press that armed it.
void Looper::startRecordingIfArmed() {
    if (state_ != LooperState::ARMED) return;
    recordStart_ = now();
    state_ = LooperState::RECORDING;
}

void Looper::recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel) {
    if (!output_) return;
    startRecordingIfArmed();
    append(LoopEvent::NOTE_ON, channel, note, velocity);
}

void Looper::recordNoteOff(uint8_t note, uint8_t channel) {
    if (!output_) return;
    append(LoopEvent::NOTE_OFF, channel, note, 0);
}

void Looper::recordChordOn(uint8_t note, uint8_t velocity) {
    if (!output_) return;
    startRecordingIfArmed();
    append(LoopEvent::CHORD_ON, 0, note, velocity);
}

void Looper::recordChordOff(uint8_t note) {
    if (!output_) return;
    append(LoopEvent::CHORD_OFF, 0, note, 0);
}

void Looper::append(LoopEvent::Type type, uint8_t channel, uint8_t number, uint8_t value) {
    if (!records() || eventCount_ >= kMaxEvents) return;
    uint32_t time = now() - recordStart_;
    if (state_ == LooperState::OVERDUBBING && loopLength_ != 0) time %= loopLength_;
    const bool fresh = state_ == LooperState::OVERDUBBING;
    events_[eventCount_++] = LoopEvent{time, type, channel, number, value, fresh};
}

// ---- controls ----

bool Looper::controlAccepted(uint8_t channel, const char* sourceDevice) const {
    if (!portFilterAccepts(inputDevice_, sourceDevice)) return false;
    return inputChannel_ == 0 || inputChannel_ == channel;
}

bool Looper::noteControl(uint8_t channel, uint8_t note, const char* sourceDevice) {
    if (!output_ || !controlAccepted(channel, sourceDevice)) return false;
    return pressControl(false, channel, note);
}

bool Looper::ccControl(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice) {
    if (!output_ || value < kCCPressThreshold) return false;
    if (!controlAccepted(channel, sourceDevice)) return false;
    return pressControl(true, channel, number);
}

bool Looper::pressControl(bool isCC, uint8_t channel, uint8_t number) {
    for (int i = 0; i < controlCount_; ++i) {
        const LooperControl& control = controls_[i];
        if (control.isCC != isCC || control.channel != channel || control.number != number) {
            continue;
        }
        const uint32_t t = now();
        const bool quickRepeat = lastPress_[i] != 0 && t - lastPress_[i] < kDoubleTapMs;
        const LooperAction doubleTap = doubleTapAction(isCC, channel, number);
        if (quickRepeat && doubleTap != LooperAction::NONE) {
            // A third quick tap starts a new pair instead of repeating the double tap.
            lastPress_[i] = 0;
            looperAction(doubleTap);
        } else {
            lastPress_[i] = t;
            looperAction(control.action);
        }
        return true;
    }
    return false;
}

LooperAction Looper::doubleTapAction(bool isCC, uint8_t channel, uint8_t number) const {
    for (int i = 0; i < doubleTapCount_; ++i) {
        const LooperControl& tap = doubleTaps_[i];
        if (tap.isCC == isCC && tap.channel == channel && tap.number == number &&
            tap.action != LooperAction::NONE) {
            return tap.action;
        }
    }
    return LooperAction::NONE;
}

// ---- actions ----

void Looper::looperAction(LooperAction action) {
    if (!output_) return;
    switch (action) {
        case LooperAction::RECORD_TOGGLE:
            recordToggle();
            break;
        case LooperAction::STOP:
            stop();
            break;
        case LooperAction::CLEAR:
            clearAll();
            break;
        case LooperAction::UNDO:
            if (state_ == LooperState::LOOPING || state_ == LooperState::OVERDUBBING) undo();
            break;
        case LooperAction::TRANSPOSE_TOGGLE:
            transposeMode_ = !transposeMode_;
            if (!transposeMode_) untransposeReplayedChord();
            break;
        case LooperAction::PANIC:
            panic();
            break;
        case LooperAction::FRIPPERTRONICS_TOGGLE:
            if (configuredDecay_ != 0) currentDecay_ = currentDecay_ != 0 ? 0 : configuredDecay_;
            break;
        case LooperAction::NONE:
            break;
    }
}

void Looper::recordToggle() {
    switch (state_) {
        case LooperState::IDLE:
        case LooperState::STOPPED:
            arm();
            break;
        case LooperState::ARMED:
            state_ = LooperState::IDLE;
            break;
        case LooperState::RECORDING:
            closeLoop();
            break;
        case LooperState::LOOPING:
            undoCount_ = eventCount_;
            state_ = LooperState::OVERDUBBING;
            break;
        case LooperState::OVERDUBBING:
            state_ = LooperState::LOOPING;
            break;
    }
}

// The STOP control toggles: it stops what runs and restarts a stopped loop.
void Looper::stop() {
    if (state_ == LooperState::STOPPED) {
        restart();
    } else {
        stopPlayback();
    }
}

void Looper::restart() {
    if (loopLength_ == 0) return;
    playPosition_ = 0;
    hasLastTick_ = false;
    recordStart_ = now();
    for (int i = 0; i < eventCount_; ++i) events_[i].fresh = false;
    state_ = LooperState::LOOPING;
}

void Looper::arm() {
    clearEvents();
    stopSounding();
    state_ = LooperState::ARMED;
}

void Looper::closeLoop() {
    const uint32_t length = now() - recordStart_;
    if (length < kShortestLoopMs) {
        clearEvents();
        state_ = LooperState::IDLE;
        return;
    }
    loopLength_ = length;
    playPosition_ = 0;
    hasLastTick_ = false;
    // The first take keeps its level; only what is overdubbed later fades.
    if (currentDecay_ != 0 && decayStart_ == 0) decayStart_ = eventCount_;
    state_ = LooperState::LOOPING;
}

void Looper::undo() {
    if (undoCount_ == 0) {
        clearAll();
        return;
    }
    eventCount_ = undoCount_;
    undoCount_ = 0;
    state_ = LooperState::LOOPING;
}

void Looper::clearAll() {
    stopSounding();
    releaseReplayedChord();
    clearEvents();
    state_ = LooperState::IDLE;
}

void Looper::clearEvents() {
    eventCount_ = 0;
    undoCount_ = 0;
    decayStart_ = 0;
    loopLength_ = 0;
    playPosition_ = 0;
    hasLastTick_ = false;
}

void Looper::stopPlayback() {
    switch (state_) {
        case LooperState::IDLE:
        case LooperState::STOPPED:
            break;
        case LooperState::ARMED:
            state_ = LooperState::IDLE;
            break;
        case LooperState::RECORDING:
            clearEvents();
            state_ = LooperState::IDLE;
            break;
        case LooperState::LOOPING:
        case LooperState::OVERDUBBING:
            stopSounding();
            releaseReplayedChord();
            state_ = LooperState::STOPPED;
            break;
    }
}

// A drummer kills a hung note without losing the groove: the engine's own notes end with
// note-offs (the held chord stays), every channel gets All Notes Off, and the loop plays on.
void Looper::panic() {
    if (core_) core_->endSoundingNotes();
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        output_->controlChange(kAllNotesOff, 0, channel, nullptr);
    }
    output_->flush();
}

}  // namespace padchorus

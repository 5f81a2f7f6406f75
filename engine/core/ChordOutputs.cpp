#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

constexpr uint8_t kSustainController = 64;

bool isMirror(const ControllerConfig& controller) {
    return controller.enabled && controller.actionCategory == ActionCategory::CHORD_MIRROR;
}

// The octave that starts at a multiple of 12 and holds the middle of the controller's range;
// -1 when the tone falls outside the range there.
int mirroredNote(const ControllerConfig& controller, uint8_t note) {
    const int m = 12 * ((controller.noteRangeMin + controller.noteRangeMax) / 24) + note % 12;
    if (m < controller.noteRangeMin || m > controller.noteRangeMax) return -1;
    return m;
}

}  // namespace

bool EngineCore::recordsChordOutput() const {
    return looper_ && !looperReplay_ && looper_->chordLoopMode() == ChordLoopMode::OUTPUT;
}

// A chord note that is already sounding is not struck again: a second note-on of one pitch
// is ended by the first note-off, so the note would be cut while still in the chord.
void EngineCore::chordOutputOn(uint8_t note, uint8_t velocity) {
    if (note >= kNotes || velocity == 0) return;
    const bool record = recordsChordOutput();
    if (config_->chordPassthroughEnabled && !chordInput_.passthroughSounding[note]) {
        output_->noteOn(note, velocity, config_->chordPassthroughChannel, config_->chordPTDevice);
        chordInput_.passthroughSounding[note] = true;
        chordInput_.passthroughVelocity[note] = velocity;
        if (record) looper_->recordNoteOn(note, velocity, config_->chordPassthroughChannel);
    }
    mirrorChordNote(note, velocity, record);
}

void EngineCore::chordOutputOff(uint8_t note) {
    if (note >= kNotes) return;
    const bool record = recordsChordOutput();
    if (config_->chordPassthroughEnabled && chordInput_.passthroughSounding[note]) {
        passthroughOff(note, record);
    }
    mirrorChordNote(note, 0, record);
}

// Stopping everything is recorded whatever the chord loop mode and even during a replay, so
// that a loop never keeps a chord note sounding that the player has stopped.
void EngineCore::chordOutputsAllOff() {
    const bool record = looper_ != nullptr;
    if (config_->chordPassthroughEnabled) {
        for (int n = 0; n < kNotes; ++n) {
            if (chordInput_.passthroughSounding[n]) passthroughOff(static_cast<uint8_t>(n), record);
        }
    }
    for (int n = 0; n < kNotes; ++n) {
        if (chordInput_.mirrorSounding[n]) mirrorChordNote(static_cast<uint8_t>(n), 0, record);
    }
}

void EngineCore::passthroughOff(uint8_t note, bool record) {
    output_->noteOff(note, 0, config_->chordPassthroughChannel, config_->chordPTDevice);
    chordInput_.passthroughSounding[note] = false;
    chordInput_.passthroughVelocity[note] = 0;
    if (record) looper_->recordNoteOff(note, config_->chordPassthroughChannel);
}

// Sends the CHORD_MIRROR copies of one chord tone; velocity 0 stops them.
void EngineCore::mirrorChordNote(uint8_t note, uint8_t velocity, bool record) {
    const bool on = velocity != 0;
    if (chordInput_.mirrorSounding[note] == on) return;
    chordInput_.mirrorSounding[note] = on;
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!isMirror(controller)) continue;
        const int m = mirroredNote(controller, note);
        if (m < 0) continue;
        const uint8_t mirrored = static_cast<uint8_t>(m);
        uint8_t& holders = chordInput_.mirrorHolders[i][mirrored];
        if (on) {
            if (holders++ != 0) continue;
            output_->noteOn(mirrored, velocity, controller.outputChannel, controller.outputDevice);
            if (record) looper_->recordNoteOn(mirrored, velocity, controller.outputChannel);
        } else {
            if (holders == 0 || --holders != 0) continue;
            output_->noteOff(mirrored, 0, controller.outputChannel, controller.outputDevice);
            if (record) looper_->recordNoteOff(mirrored, controller.outputChannel);
        }
    }
}

void EngineCore::sustainPassthrough(uint8_t channel, uint8_t number, uint8_t value) {
    if (!config_->sustainPassthroughEnabled || number != kSustainController ||
        channel != config_->chordChannel) {
        return;
    }
    for (int i = 0; i < kChannels; ++i) {
        if (config_->sustainPassthroughChannels & (1u << i)) {
            output_->controlChange(kSustainController, value, static_cast<uint8_t>(i + 1),
                                   config_->chordPTDevice);
        }
    }
}

}  // namespace padchorus

#include "ChordOutputs.h"

#include "LooperLink.h"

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

// A chord note that is already sounding is not struck again: a second note-on of one pitch
// is ended by the first note-off, so the note would be cut while still in the chord.
void ChordOutputs::chordOutputOn(uint8_t note, uint8_t velocity) {
    if (note >= kNotes || velocity == 0) return;
    const bool record = looper_->recordsChordOutput();
    if (config().chordPassthroughEnabled && !sounding_.passthrough[note]) {
        output().noteOn(note, velocity, config().chordPassthroughChannel, config().chordPTDevice);
        sounding_.passthrough[note] = true;
        sounding_.passthroughVelocity[note] = velocity;
        if (record) looper_->recordNoteOn(note, velocity, config().chordPassthroughChannel);
    }
    mirrorChordNote(note, velocity, record);
}

void ChordOutputs::chordOutputOff(uint8_t note) {
    if (note >= kNotes) return;
    const bool record = looper_->recordsChordOutput();
    if (config().chordPassthroughEnabled && sounding_.passthrough[note]) {
        passthroughOff(note, record);
    }
    mirrorChordNote(note, 0, record);
}

// Stopping everything is recorded whatever the chord loop mode and even during a replay, so
// that a loop never keeps a chord note sounding that the player has stopped.
void ChordOutputs::chordOutputsAllOff() {
    const bool record = looper_->attached();
    if (config().chordPassthroughEnabled) {
        for (int n = 0; n < kNotes; ++n) {
            if (sounding_.passthrough[n]) passthroughOff(static_cast<uint8_t>(n), record);
        }
    }
    for (int n = 0; n < kNotes; ++n) {
        if (sounding_.mirror[n]) mirrorChordNote(static_cast<uint8_t>(n), 0, record);
    }
}

void ChordOutputs::passthroughOff(uint8_t note, bool record) {
    output().noteOff(note, 0, config().chordPassthroughChannel, config().chordPTDevice);
    sounding_.passthrough[note] = false;
    sounding_.passthroughVelocity[note] = 0;
    if (record) looper_->recordNoteOff(note, config().chordPassthroughChannel);
}

// Sends the CHORD_MIRROR copies of one chord tone; velocity 0 stops them.
void ChordOutputs::mirrorChordNote(uint8_t note, uint8_t velocity, bool record) {
    const bool on = velocity != 0;
    if (sounding_.mirror[note] == on) return;
    sounding_.mirror[note] = on;
    const int count = controllerCount(config());
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (!isMirror(controller)) continue;
        const int m = mirroredNote(controller, note);
        if (m < 0) continue;
        const uint8_t mirrored = static_cast<uint8_t>(m);
        uint8_t& holders = sounding_.mirrorHolders[i][mirrored];
        if (on) {
            if (holders++ != 0) continue;
            output().noteOn(mirrored, velocity, controller.outputChannel, controller.outputDevice);
            if (record) looper_->recordNoteOn(mirrored, velocity, controller.outputChannel);
        } else {
            if (holders == 0 || --holders != 0) continue;
            output().noteOff(mirrored, 0, controller.outputChannel, controller.outputDevice);
            if (record) looper_->recordNoteOff(mirrored, controller.outputChannel);
        }
    }
}

uint8_t ChordOutputs::passthroughVelocity(uint8_t note, uint8_t otherwise) const {
    return sounding_.passthrough[note] ? sounding_.passthroughVelocity[note] : otherwise;
}

void ChordOutputs::sustainPassthrough(uint8_t channel, uint8_t number, uint8_t value) {
    if (!config().sustainPassthroughEnabled || number != kSustainController ||
        channel != config().chordChannel) {
        return;
    }
    for (int i = 0; i < kChannels; ++i) {
        if (config().sustainPassthroughChannels & (1u << i)) {
            output().controlChange(kSustainController, value, static_cast<uint8_t>(i + 1),
                                   config().chordPTDevice);
        }
    }
}

}  // namespace padchorus

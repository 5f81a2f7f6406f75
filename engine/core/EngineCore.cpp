#include "EngineCore.h"

#include <cstring>

#include "BassVoice.h"
#include "Looper.h"
#include "NoteStreamGuard.h"

namespace padchorus {

namespace {

void resetChordInput(ChordInputState& state, bool latchAlwaysOn) {
    state = ChordInputState{};
    std::memset(state.expansionNotes, kNoNote, sizeof(state.expansionNotes));
    state.latchOn = latchAlwaysOn;
}

void resetControlChange(ControlChangeState& state) {
    for (int i = 0; i < kMaxControllers; ++i) {
        state.ccStrumLastNote[i] = kNoNote;
        state.ccStrumLastDevice[i] = kDefaultDeviceName;
        state.strumVolume[i] = 100;
        std::memset(state.routerToggle[i], 0, sizeof(state.routerToggle[i]));
    }
}

bool namesDefaultOutput(const char* device) {
    return device[0] == '\0' || std::strcmp(device, kDefaultDeviceName) == 0;
}

bool appearsEarlier(const char* const* devices, int index) {
    for (int i = 0; i < index; ++i) {
        if (std::strcmp(devices[i], devices[index]) == 0) return true;
    }
    return false;
}

}  // namespace

void EngineCore::attach(const Config& config, ChordSet& chord, MidiInterface& output) {
    config_ = &config;
    chord_ = &chord;
    output_ = &output;
    now_ = output.millis();
    clearNoteTables();
    looperReplay_ = false;
    std::memset(zones_, 0, sizeof(zones_));
    std::memset(zoneAtNoteOn_, 0, sizeof(zoneAtNoteOn_));
    for (ZoneNoteSlot& slot : zoneMemory_) slot.inUse = 0;
    for (PadTestRelease& release : padTestReleases_) release.pending = 0;
    forgetChordInput();
    rebuildAfterChange();
}

// Notes queued and strum steps not yet sent belong to hits already played, so they still go
// out; release requests stay so that those notes end when their pads are up. The zones the
// zone controllers selected are where the player's pedals still are.
void EngineCore::reconfigure(bool keepChord) {
    if (!config_) return;
    now_ = output_->millis();
    // A change of settings ends the wait of hits held for a chord change: they play now.
    playWaitingHitsNow();
    if (!keepChord) forgetChordInput();
    rebuildAfterChange();
}

void EngineCore::forgetChordInput() {
    resetChordInput(chordInput_, config_->chordLatchMode == 1);
    chordTypes_ = ChordTypeState{};
}

void EngineCore::rebuildAfterChange() {
    releaseAllRequested_ = false;
    resetControlChange(controlChange_);
    rootDetectNote_ = kNoNote;
    for (BassVoice*& voice : bassVoices_) voice = nullptr;
}

void EngineCore::attachLooper(Looper& looper) {
    looper_ = &looper;
    looper.setCore(this);
}

void EngineCore::setBassVoice(int controllerIndex, BassVoice* voice) {
    if (controllerIndex < 0 || controllerIndex >= kMaxControllers) return;
    bassVoices_[controllerIndex] = voice;
    if (voice) voice->setCore(this);
}

uint8_t EngineCore::zoneForChannel(uint8_t channel) const {
    if (channel < 1 || channel > kChannels) return 0;
    return zones_[channel];
}

// Every note the engine sounds ends with its own note-off before the All Notes Off burst:
// not every synthesiser obeys the burst. A panic stops a playing loop but never starts one.
void EngineCore::panic() {
    if (!config_) return;
    // Nothing may start after a panic that no later input causes, so waiting hits are dropped.
    chordInput_.waitingHitCount = 0;
    endSoundingNotes();
    clearNoteTables();
    for (PadTestRelease& release : padTestReleases_) release.pending = 0;
    silenceDevice(nullptr);
    silenceNamedOutputs();
    if (looper_) looper_->stopPlayback();
}

void EngineCore::endSoundingNotes() {
    if (!config_) return;
    now_ = output_->millis();
    keepChordThroughPanic();
    endActiveNotes();
    if (soundingNotes_) soundingNotes_->endAllSounding();
    stopAllBassVoices();
    rootDetectNote_ = kNoNote;
    std::memset(chordInput_.passthroughSounding, 0, sizeof(chordInput_.passthroughSounding));
    std::memset(chordInput_.passthroughVelocity, 0, sizeof(chordInput_.passthroughVelocity));
    std::memset(chordInput_.mirrorSounding, 0, sizeof(chordInput_.mirrorSounding));
    std::memset(chordInput_.mirrorHolders, 0, sizeof(chordInput_.mirrorHolders));
}

// Without a guard to end them (a core bound straight to an output), the table's own notes
// still end one by one; with one, these note-offs are the guard's and it sends each once.
void EngineCore::endActiveNotes() {
    for (ActiveNote& note : active_) {
        if (!note.active) continue;
        output_->noteOff(note.note, 0, note.channel, note.outputDevice);
        if (!looperReplay_) recordNoteOff(note.note, note.channel);
        note.active = 0;
    }
    tablePitches_ = SourceSet{};
    releaseAllRequested_ = false;
}

void EngineCore::silenceDevice(const char* device) {
    for (uint8_t channel = 1; channel <= kChannels; ++channel) {
        output_->controlChange(123, 0, channel, device);
        output_->controlChange(64, 0, channel, device);
    }
}

// The tables are forgotten without note-offs, so every other port the configuration plays on
// needs its own All Notes Off; otherwise a panic would leave those notes sounding.
void EngineCore::silenceNamedOutputs() {
    const char* devices[2 * kMaxControllers + 2] = {config_->chordPTDevice,
                                                    config_->rootDetectDevice};
    int count = 2;
    const int controllers = config_->controllerCount < 0 ? 0 : config_->controllerCount;
    for (int i = 0; i < controllers && i < kMaxControllers; ++i) {
        devices[count++] = config_->controllers[i].outputDevice;
        devices[count++] = config_->controllers[i].passthroughDevice;
    }
    for (int i = 0; i < count; ++i) {
        if (namesDefaultOutput(devices[i]) || appearsEarlier(devices, i)) continue;
        silenceDevice(devices[i]);
    }
}

void EngineCore::triggerPad(int controllerIndex, int padIndex, uint8_t velocity) {
    if (!config_) return;
    if (controllerIndex < 0 || controllerIndex >= config_->controllerCount ||
        controllerIndex >= kMaxControllers) {
        return;
    }
    const ControllerConfig& controller = config_->controllers[controllerIndex];
    if (padIndex < 0 || padIndex >= controller.padCount || padIndex >= kMaxPads) return;
    now_ = output_->millis();
    const PadConfig& pad = controller.pads[padIndex];
    const uint8_t sourceChannel = controller.inputChannel != 0 ? controller.inputChannel : 1;
    reportPadHit(controller, padIndex);
    dispatchPadAction(pad, controller, pad.note, sourceChannel, velocity);
    if (controller.durationMode == DurationMode::PASSTHROUGH) {
        schedulePadTestRelease(controllerIndex, padIndex, sourceChannel);
    }
}

void EngineCore::schedulePadTestRelease(int controllerIndex, int padIndex, uint8_t sourceChannel) {
    PadTestRelease* slot = &padTestReleases_[0];
    for (PadTestRelease& release : padTestReleases_) {
        if (!release.pending) {
            slot = &release;
            break;
        }
    }
    slot->dueTime = now_ + kTriggeredPadLifeMs;
    slot->controllerIndex = static_cast<uint8_t>(controllerIndex);
    slot->padIndex = static_cast<uint8_t>(padIndex);
    slot->sourceChannel = sourceChannel;
    slot->pending = 1;
}

void EngineCore::servicePadTestReleases(uint32_t now) {
    for (PadTestRelease& release : padTestReleases_) {
        if (!release.pending || static_cast<int32_t>(now - release.dueTime) < 0) continue;
        release.pending = 0;
        if (release.controllerIndex >= config_->controllerCount) continue;
        const ControllerConfig& controller = config_->controllers[release.controllerIndex];
        if (release.padIndex >= controller.padCount) continue;
        const uint8_t note = controller.pads[release.padIndex].note;
        padNoteOff(controller, release.controllerIndex, release.sourceChannel, note, note);
    }
}

void EngineCore::bassFollowChord() {
    for (BassVoice* voice : bassVoices_) {
        if (voice) voice->bassFollowChord();
    }
}

void EngineCore::bassReleasePedal() {
    for (BassVoice* voice : bassVoices_) {
        if (voice) voice->bassReleasePedal();
    }
}

void EngineCore::stopAllBassVoices() {
    for (BassVoice* voice : bassVoices_) {
        if (voice) voice->bassStop();
    }
}

void EngineCore::recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel) {
    if (looper_) looper_->recordNoteOn(note, velocity, channel);
}

void EngineCore::recordNoteOff(uint8_t note, uint8_t channel) {
    if (looper_) looper_->recordNoteOff(note, channel);
}

bool EngineCore::looperTransposeMode() const {
    return looper_ && looper_->transposeMode();
}

}  // namespace padchorus

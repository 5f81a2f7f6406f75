#include "Pads.h"

#include "BassVoice.h"
#include "BassVoices.h"
#include "ChordChangeHits.h"
#include "NoteLifetimes.h"

namespace padchorus {

// The editor shows a hit even while no chord is held, so the player can check which pad a
// drum sends before any chord sounds.
void Pads::reportPadHit(const ControllerConfig& controller, int padIndex) {
    if (observer_)
        observer_->padHit(static_cast<int>(&controller - config().controllers), padIndex);
}

void Pads::padNoteOff(const ControllerConfig& controller, int index, uint8_t channel,
                      uint8_t padKey, uint8_t releaseNote) {
    if (parts_.chordChangeHits->releaseWaitingHit(index, channel, releaseNote)) return;
    const PadConfig* pad = padForKey(controller, padKey);
    if (pad && isBassPadAction(pad->action)) {
        BassVoice* voice = parts_.bassVoices->at(index);
        if (controller.durationMode == DurationMode::PASSTHROUGH && voice) voice->bassStop();
        return;
    }
    parts_.lifetimes->requestRelease(releaseNote, channel);
}

void Pads::triggerPad(int controllerIndex, int padIndex, uint8_t velocity) {
    if (controllerIndex < 0 || controllerIndex >= config().controllerCount ||
        controllerIndex >= kMaxControllers) {
        return;
    }
    const ControllerConfig& controller = config().controllers[controllerIndex];
    if (padIndex < 0 || padIndex >= controller.padCount || padIndex >= kMaxPads) return;
    readClock();
    const PadConfig& pad = controller.pads[padIndex];
    const uint8_t sourceChannel = controller.inputChannel != 0 ? controller.inputChannel : 1;
    reportPadHit(controller, padIndex);
    playPad(pad, controller, pad.note, sourceChannel, velocity);
    if (controller.durationMode == DurationMode::PASSTHROUGH) {
        schedulePadTestRelease(controllerIndex, padIndex, sourceChannel);
    }
}

void Pads::schedulePadTestRelease(int controllerIndex, int padIndex, uint8_t sourceChannel) {
    PadTestRelease* slot = &padTestReleases_[0];
    for (PadTestRelease& release : padTestReleases_) {
        if (!release.pending) {
            slot = &release;
            break;
        }
    }
    slot->dueTime = now() + kTriggeredPadLifeMs;
    slot->controllerIndex = static_cast<uint8_t>(controllerIndex);
    slot->padIndex = static_cast<uint8_t>(padIndex);
    slot->sourceChannel = sourceChannel;
    slot->pending = 1;
}

void Pads::servicePadTestReleases(uint32_t now) {
    for (PadTestRelease& release : padTestReleases_) {
        if (!release.pending || static_cast<int32_t>(now - release.dueTime) < 0) continue;
        release.pending = 0;
        if (release.controllerIndex >= config().controllerCount) continue;
        const ControllerConfig& controller = config().controllers[release.controllerIndex];
        if (release.padIndex >= controller.padCount) continue;
        const uint8_t note = controller.pads[release.padIndex].note;
        padNoteOff(controller, release.controllerIndex, release.sourceChannel, note, note);
    }
}

void Pads::forgetPadTestReleases() {
    for (PadTestRelease& release : padTestReleases_) release.pending = 0;
}

bool Pads::needsTick() const {
    for (const PadTestRelease& release : padTestReleases_) {
        if (release.pending) return true;
    }
    return false;
}

}  // namespace padchorus

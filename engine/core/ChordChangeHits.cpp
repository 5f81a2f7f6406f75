#include "EngineCore.h"

namespace padchorus {

uint32_t chordDeviceSource(const char* device) {
    const char* name = device && device[0] != '\0' ? device : kDefaultDeviceName;
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    }
    return 1u << (kMaxControllers + hash % kChordDeviceSourceBits);
}

uint32_t splitKeyboardSource(int controllerIndex) {
    return 1u << (static_cast<unsigned>(controllerIndex) % kMaxControllers);
}

// A latched chord stays what the pads play when its keys go up, so only a new key changes it.
bool EngineCore::chordChangeUnderway() const {
    if (chordInput_.keyArrivedBeforeTick) return true;
    if (chordInput_.latchOn) return false;
    for (bool pending : chordInput_.releasePending) {
        if (pending) return true;
    }
    return false;
}

void EngineCore::playPadHit(const PadConfig& pad, const ControllerConfig& controller,
                            uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity) {
    if (pad.action == PadAction::PANIC || !chordChangeUnderway() ||
        !holdHitForChordChange(pad, controller, sourceNote, sourceChannel, velocity)) {
        dispatchPadAction(pad, controller, sourceNote, sourceChannel, velocity);
    }
}

bool EngineCore::holdHitForChordChange(const PadConfig& pad, const ControllerConfig& controller,
                                       uint8_t sourceNote, uint8_t sourceChannel,
                                       uint8_t velocity) {
    ChordInputState& state = chordInput_;
    if (state.waitingHitCount >= kWaitingHitSlots) return false;
    WaitingHit& hit = state.waitingHits[state.waitingHitCount++];
    hit.arrivedAt = now_;
    hit.controllerIndex = static_cast<uint8_t>(&controller - config_->controllers);
    hit.padIndex = static_cast<uint8_t>(&pad - controller.pads);
    hit.sourceNote = sourceNote;
    hit.sourceChannel = sourceChannel;
    hit.velocity = velocity;
    hit.released = false;
    return true;
}

// The earliest waiting hit of the pad takes the release; it ends the hit's notes once they
// have started.
bool EngineCore::releaseWaitingHit(int controllerIndex, uint8_t sourceChannel, uint8_t sourceNote) {
    ChordInputState& state = chordInput_;
    for (int i = 0; i < state.waitingHitCount; ++i) {
        WaitingHit& hit = state.waitingHits[i];
        if (hit.released || hit.controllerIndex != controllerIndex ||
            hit.sourceChannel != sourceChannel || hit.sourceNote != sourceNote) {
            continue;
        }
        hit.released = true;
        return true;
    }
    return false;
}

// A hit waits no longer than the release delay from its own arrival, so keys that keep going
// up one after another cannot hold it back for longer.
void EngineCore::playHitsIfChordSettled() {
    ChordInputState& state = chordInput_;
    if (state.waitingHitCount == 0) return;
    const bool settled = !chordChangeUnderway();
    // Playing a hit can release another waiting one's pad, so the due hits leave the table
    // before any of them plays.
    WaitingHit due[kWaitingHitSlots];
    int dueCount = 0;
    int keptCount = 0;
    for (int i = 0; i < state.waitingHitCount; ++i) {
        const WaitingHit& hit = state.waitingHits[i];
        const uint32_t waited = now_ - hit.arrivedAt;
        if (settled ||
            static_cast<int32_t>(waited) >= static_cast<int32_t>(kChordKeyReleaseDelayMs)) {
            due[dueCount++] = hit;
        } else {
            state.waitingHits[keptCount++] = hit;
        }
    }
    state.waitingHitCount = static_cast<uint8_t>(keptCount);
    for (int i = 0; i < dueCount; ++i) playWaitingHit(due[i]);
}

void EngineCore::playWaitingHit(const WaitingHit& hit) {
    if (hit.controllerIndex >= controllerCount(*config_)) return;
    const ControllerConfig& controller = config_->controllers[hit.controllerIndex];
    if (hit.padIndex >= clampedCount(controller.padCount, kMaxPads)) return;
    const PadConfig& pad = controller.pads[hit.padIndex];
    if (!chord_->empty()) {
        dispatchPadAction(pad, controller, hit.sourceNote, hit.sourceChannel, hit.velocity);
    }
    if (hit.released) {
        padNoteOff(controller, hit.controllerIndex, hit.sourceChannel, pad.note, hit.sourceNote);
    }
}

void EngineCore::playWaitingHitsNow() {
    ChordInputState& state = chordInput_;
    WaitingHit hits[kWaitingHitSlots];
    const int count = state.waitingHitCount;
    for (int i = 0; i < count; ++i) hits[i] = state.waitingHits[i];
    state.waitingHitCount = 0;
    for (int i = 0; i < count; ++i) playWaitingHit(hits[i]);
}

}  // namespace padchorus

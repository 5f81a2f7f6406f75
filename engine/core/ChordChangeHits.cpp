#include "ChordChangeHits.h"

#include "ChordInput.h"
#include "Pads.h"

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

ChordChangeHits::ChordChangeHits(CoreContext& context, ChordInput& chordInput, Pads& pads)
    : CorePart(context), chordInput_(chordInput), pads_(pads) {}

void ChordChangeHits::playPadHit(const PadConfig& pad, const ControllerConfig& controller,
                                 uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity) {
    if (pad.action == PadAction::PANIC || !chordInput_->chordChangeUnderway() ||
        !holdHitForChordChange(pad, controller, sourceNote, sourceChannel, velocity)) {
        pads_->playPad(pad, controller, sourceNote, sourceChannel, velocity);
    }
}

bool ChordChangeHits::holdHitForChordChange(const PadConfig& pad,
                                            const ControllerConfig& controller, uint8_t sourceNote,
                                            uint8_t sourceChannel, uint8_t velocity) {
    if (count_ >= kWaitingHitSlots) return false;
    WaitingHit& hit = hits_[count_++];
    hit.arrivedAt = now();
    hit.controllerIndex = static_cast<uint8_t>(&controller - config().controllers);
    hit.padIndex = static_cast<uint8_t>(&pad - controller.pads);
    hit.sourceNote = sourceNote;
    hit.sourceChannel = sourceChannel;
    hit.velocity = velocity;
    hit.released = false;
    return true;
}

// The earliest waiting hit of the pad takes the release; it ends the hit's notes once they
// have started.
bool ChordChangeHits::releaseWaitingHit(int controllerIndex, uint8_t sourceChannel,
                                        uint8_t sourceNote) {
    for (int i = 0; i < count_; ++i) {
        WaitingHit& hit = hits_[i];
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
void ChordChangeHits::playHitsIfChordSettled() {
    if (count_ == 0) return;
    const bool settled = !chordInput_->chordChangeUnderway();
    // Playing a hit can release another waiting one's pad, so the due hits leave the table
    // before any of them plays.
    WaitingHit due[kWaitingHitSlots];
    int dueCount = 0;
    int keptCount = 0;
    for (int i = 0; i < count_; ++i) {
        const WaitingHit& hit = hits_[i];
        const uint32_t waited = now() - hit.arrivedAt;
        if (settled ||
            static_cast<int32_t>(waited) >= static_cast<int32_t>(kChordKeyReleaseDelayMs)) {
            due[dueCount++] = hit;
        } else {
            hits_[keptCount++] = hit;
        }
    }
    count_ = static_cast<uint8_t>(keptCount);
    for (int i = 0; i < dueCount; ++i) playWaitingHit(due[i]);
}

void ChordChangeHits::playWaitingHit(const WaitingHit& hit) {
    if (hit.controllerIndex >= controllerCount(config())) return;
    const ControllerConfig& controller = config().controllers[hit.controllerIndex];
    if (hit.padIndex >= clampedCount(controller.padCount, kMaxPads)) return;
    const PadConfig& pad = controller.pads[hit.padIndex];
    if (!chord().empty()) {
        pads_->playPad(pad, controller, hit.sourceNote, hit.sourceChannel, hit.velocity);
    }
    if (hit.released) {
        pads_->padNoteOff(controller, hit.controllerIndex, hit.sourceChannel, pad.note,
                          hit.sourceNote);
    }
}

void ChordChangeHits::playWaitingHitsNow() {
    WaitingHit hits[kWaitingHitSlots];
    const int count = count_;
    for (int i = 0; i < count; ++i) hits[i] = hits_[i];
    count_ = 0;
    for (int i = 0; i < count; ++i) playWaitingHit(hits[i]);
}

}  // namespace padchorus

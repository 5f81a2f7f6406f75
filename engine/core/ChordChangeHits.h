#pragma once

#include <cstdint>

#include "ChordInput.h"
#include "ChordInputState.h"
#include "CorePart.h"
#include "Pads.h"

namespace padchorus {

// Pad hits that come while the hands change chords: such a hit waits for the chord the hands
// arrive at (at most the key release delay), then plays.
class ChordChangeHits : private CorePart {
public:
    ChordChangeHits(CoreContext& context, ChordInput& chordInput, Pads& pads);

    // A pad hit from the routing: it waits while the keys of the old chord are going up.
    void playPadHit(const PadConfig& pad, const ControllerConfig& controller, uint8_t sourceNote,
                    uint8_t sourceChannel, uint8_t velocity);
    // The pad of a waiting hit went up; true when a waiting hit took the release.
    bool releaseWaitingHit(int controllerIndex, uint8_t sourceChannel, uint8_t sourceNote);
    // Once a tick, after the chord input's release delay.
    void playHitsIfChordSettled();
    // A change of settings ends the wait: the hits play now.
    void playWaitingHitsNow();
    // Nothing may start after a panic that no later input causes.
    void dropWaitingHits() { count_ = 0; }
    bool needsTick() const { return count_ != 0; }

private:
    bool holdHitForChordChange(const PadConfig& pad, const ControllerConfig& controller,
                               uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity);
    void playWaitingHit(const WaitingHit& hit);

    PartLink<ChordInput> chordInput_;
    PartLink<Pads> pads_;
    WaitingHit hits_[kWaitingHitSlots] = {};
    uint8_t count_ = 0;
};

}  // namespace padchorus

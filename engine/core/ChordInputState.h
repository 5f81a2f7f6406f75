#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

// Sources that hold chord keys, one bit each: the split keyboard halves of the controllers
// come first, then the chord channel's devices, told apart by a hash of their names.
constexpr int kChordDeviceSourceBits = 16;
static_assert(kMaxControllers + kChordDeviceSourceBits <= 32, "chord sources fit in 32 bits");

// The source bit of a chord key from a device on the chord channel, and of one from a
// controller's split keyboard half.
uint32_t chordDeviceSource(const char* device);
uint32_t splitKeyboardSource(int controllerIndex);

// A pad hit that came while keys of the old chord were going up and before any new key: it
// plays once the chord change has settled, so that it plays the chord the hands arrive at.
struct WaitingHit {
    uint32_t arrivedAt = 0;
    uint8_t controllerIndex = 0;
    uint8_t padIndex = 0;
    uint8_t sourceNote = 0;
    uint8_t sourceChannel = 0;
    uint8_t velocity = 0;
    bool released = false;  // the pad went up while the hit waited
};

// Contact bounce on a chord key must never change the chord.
constexpr uint32_t kChordKeyReleaseDelayMs = 15;

// Hits that wait at one time; a hit that finds the table full plays at once.
constexpr int kWaitingHitSlots = 16;

// What the chord-input side of the core remembers between messages and ticks.
struct ChordInputState {
    // Which sources hold each pitch: a pitch leaves the chord only when the last one lets go.
    uint32_t held[128] = {};
    uint8_t heldCount = 0;  // pitches held by any source
    bool transposedWhileHeld = false;
    bool transposeKeys[128] = {};
    // Chord-channel keys pressed as transpose keys while the looper's transpose mode was on,
    // one bit per source as for held keys: another device's key on the same pitch, pressed
    // before the mode came on, is a chord key and must still leave the chord when it goes up.
    uint32_t transposeModeKeys[128] = {};

    bool releasePending[128] = {};
    uint32_t keyUpTime[128] = {};

    bool latchOn = false;
    bool latchedChordComplete = false;
    uint8_t typeAtCompletion = 0;
    uint8_t latchPedalDown = 0;
    uint32_t latchReleaseTime = 0;  // 0 = no release scheduled
    bool replayEmptied = false;

    bool rebuildRequested = false;

    bool debounceOpen = false;
    uint32_t debounceStart = 0;
    bool pendingMarks[128] = {};
    uint8_t pendingVelocity[128] = {};
    bool pendingNoteOff[128] = {};

    bool passthroughSounding[128] = {};
    uint8_t passthroughVelocity[128] = {};
    // Chord notes whose CHORD_MIRROR copies are sounding. Latched chords can drop notes
    // without a note-off of their own, so the copies cannot be found from the chord alone.
    bool mirrorSounding[128] = {};
    // Per CHORD_MIRROR controller and mirrored pitch, how many sounding chord notes share it:
    // chord notes an octave apart mirror to one pitch, which must start once and end with
    // the last of them.
    uint8_t mirrorHolders[kMaxControllers][128] = {};

    uint8_t inputVelocity[128] = {};
    uint8_t expansionNotes[128][4] = {};

    // A new chord key came since the last tick; more keys of the chord may follow in the
    // same millisecond.
    bool keyArrivedBeforeTick = false;
    WaitingHit waitingHits[kWaitingHitSlots] = {};
    uint8_t waitingHitCount = 0;
};

}  // namespace padchorus

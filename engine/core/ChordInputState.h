#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

// What the chord-input side of the core remembers between messages and ticks.
struct ChordInputState {
    bool held[128] = {};
    uint8_t heldCount = 0;
    bool transposedWhileHeld = false;
    bool transposeKeys[128] = {};
    // Chord-channel keys pressed as transpose keys while the looper's transpose mode was on.
    bool transposeModeKeys[128] = {};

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
};

}  // namespace padchorus

#pragma once

#include <cstdint>

#include "ChordInputState.h"
#include "CorePart.h"

namespace padchorus {

class BassVoices;
class ChordExpansion;
class ChordOutputs;
class LooperLink;
class NoteLifetimes;
class RootDetection;

// Chord input: the keys that hold the chord (from the chord channel, split keyboards and the
// looper's replay), their release delay, the debounce window, the latch, transposition and
// re-voicing when the chord type changes.
class ChordInput : private CorePart {
public:
    struct Parts {
        PartLink<LooperLink> looper;
        PartLink<ChordOutputs> outputs;
        PartLink<ChordExpansion> expansion;
        PartLink<NoteLifetimes> lifetimes;
        PartLink<BassVoices> bassVoices;
        PartLink<RootDetection> root;
    };

    ChordInput(CoreContext& context, const Parts& parts) : CorePart(context), parts_(parts) {}

    // `source` is the holder's bit (chordDeviceSource, splitKeyboardSource).
    void chordNoteDown(uint8_t note, uint8_t velocity, uint32_t source);
    void chordNoteUp(uint8_t note, uint32_t source);
    void transposeKeyDown(uint8_t note);
    void transposeKeyUp(uint8_t note);
    // A chord-channel key pressed while the looper's transpose mode is on transposes; its
    // release ends the transposition even when the mode is off by then.
    void pressTransposeModeKey(uint8_t note, uint32_t source);
    // True when this source pressed the key as a transpose key; its release then transposes.
    bool releaseTransposeModeKey(uint8_t note, uint32_t source);
    // The latch pedal's control change; reads the clock as an entry point does.
    void latchController(uint8_t value);
    // The looper has already moved the note by its transpose offset.
    void replayChordOn(uint8_t note, uint8_t velocity);
    void replayChordOff(uint8_t note);
    // The chord played again with the current chord type.
    void revoiceChord();

    // Keys of the old chord are going up, or a new key came in this millisecond.
    bool chordChangeUnderway() const;
    // A panic ends what sounds, not what the hands hold.
    void keepChordThroughPanic();
    void reset(bool latchAlwaysOn);
    bool needsTick() const;

    // ---- steps the tick runs, in this order ----
    void serviceRebuildRequest();
    void serviceLatchRelease(uint32_t now);
    // Keys whose release delay ran out leave the chord.
    void serviceReleaseDelay(uint32_t now);
    void serviceDebounceWindow(uint32_t now);

private:
    bool chordInputNote(uint8_t note, uint8_t& shifted) const;
    void holdChordKey(uint8_t note, uint32_t source);
    void pressNewChordKey(uint8_t note, uint8_t velocity);
    void endDueReleases(uint32_t now);
    void makePendingReleasesDue();
    bool keepLatchedChord(uint8_t note);
    void startNewLatchedChord();
    void collectInWindow(uint8_t note, uint8_t velocity);
    void keepHeldChordInWindow();
    void changeChordDirectly(uint8_t note, uint8_t velocity);
    void releaseInWindow(uint8_t note);
    void releaseExpansionsInWindow(uint8_t note);
    void leaveWindow(uint8_t note);
    void discardDebounceWindow();
    void releaseExpansionNotes(uint8_t note);
    void scheduleKeyRelease(uint8_t note);
    void releaseChordKey(uint8_t note);
    void closeLatchedWindow();
    void closeUnlatchedWindow();
    void sendPendingChordOutputs();
    void unlatchChord();
    void retargetTransposition();
    void moveReleasesWithChord(const uint8_t notes[], int count, int d);
    void moveDebounceWindow(int d);
    bool chordNoteStillNeeded(uint8_t note, uint8_t releasedKey) const;
    void takeChordOutOfWindow(const uint8_t played[], int count, bool keptByWindow[]);
    void keepVoicingInWindow(uint8_t note);
    void collectPlayedNotes(uint8_t notes[], uint8_t velocities[], int& count) const;

    Parts parts_;
    ChordInputState state_;
};

}  // namespace padchorus

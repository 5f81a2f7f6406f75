#include "ChordInput.h"

#include <cstring>

#include "BassVoices.h"
#include "ChordExpansion.h"
#include "ChordOutputs.h"
#include "LooperLink.h"
#include "NoteLifetimes.h"
#include "RootDetection.h"

namespace padchorus {

namespace {

bool passed(uint32_t now, uint32_t since, uint32_t ms) {
    return static_cast<int32_t>(now - since) >= static_cast<int32_t>(ms);
}

}  // namespace

bool ChordInput::chordInputNote(uint8_t note, uint8_t& shifted) const {
    if (note < config().chordInputMinNote || note > config().chordInputMaxNote) return false;
    const int n = note + 12 * config().chordInputOctaveShift;
    if (n < 0 || n > 127) return false;
    shifted = static_cast<uint8_t>(n);
    return true;
}

void ChordInput::holdChordKey(uint8_t note, uint32_t source) {
    if (state_.held[note] == 0) ++state_.heldCount;
    state_.held[note] |= source;
}

void ChordInput::chordNoteDown(uint8_t note, uint8_t velocity, uint32_t source) {
    uint8_t n;
    if (!chordInputNote(note, n)) return;
    ChordInputState& state = state_;
    if (state.releasePending[n]) {
        state.releasePending[n] = false;
        holdChordKey(n, source);
        if (state.debounceOpen && !state.latchOn) state.pendingMarks[n] = true;
        return;
    }
    // The pitch is in the chord already, with its expansions, through another source's key.
    if (state.held[n] != 0) {
        state.held[n] |= source;
        return;
    }
    // The hands have reached the next chord: on the next tick the keys of the old one that
    // went up leave it, rather than sounding with the new keys until their delay runs out.
    // Keys of the old chord pressed again in this millisecond stay untouched, and hits that
    // waited, or come later in this millisecond, play on that tick with every key of it.
    makePendingReleasesDue();
    state.keyArrivedBeforeTick = true;
    holdChordKey(n, source);
    pressNewChordKey(n, velocity);
}

void ChordInput::pressNewChordKey(uint8_t n, uint8_t velocity) {
    ChordInputState& state = state_;
    if (parts_.looper->recordsChordInput()) parts_.looper->recordChordOn(n, velocity);
    const bool debounce = config().chordDebounceMs != 0;
    if (state.latchOn && state.latchedChordComplete) {
        if (keepLatchedChord(n)) return;
        if (debounce) {
            collectInWindow(n, velocity);
            return;
        }
        startNewLatchedChord();
    }
    if (debounce && (!state.latchOn || state.debounceOpen)) {
        collectInWindow(n, velocity);
        return;
    }
    changeChordDirectly(n, velocity);
}

// A tone of the kept chord pressed first leaves the chord as it is. While a debounce window
// collects the next chord, every key belongs to that chord instead: a shared tone of the
// old and the new chord must not fall out of the new one.
bool ChordInput::keepLatchedChord(uint8_t note) {
    ChordInputState& state = state_;
    if (state.debounceOpen || parts_.expansion->chordType() != state.typeAtCompletion ||
        !chord().contains(note)) {
        return false;
    }
    chord().mark(note);
    state.latchedChordComplete = chord().markedCount() == 0;
    return true;
}

void ChordInput::startNewLatchedChord() {
    parts_.outputs->chordOutputsAllOff();
    chord().clear();
    parts_.expansion->forgetAllExpansionNotes();
    if (parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
    state_.latchedChordComplete = false;
    state_.replayEmptied = false;
}

void ChordInput::collectInWindow(uint8_t note, uint8_t velocity) {
    ChordInputState& state = state_;
    if (!state.debounceOpen && !state.latchOn) keepHeldChordInWindow();
    state.pendingMarks[note] = true;
    state.debounceStart = now();
    state.pendingVelocity[note] = velocity > 1 ? velocity : 1;
    state.pendingNoteOff[note] = false;
    state.debounceOpen = true;
}

// Without the latch the window collects a change of the held chord: the notes of the keys
// still down stay in it unless their keys go up before the window closes.
void ChordInput::keepHeldChordInWindow() {
    ChordInputState& state = state_;
    for (int n = 0; n < kNotes; ++n) {
        state.pendingMarks[n] = chord().marks[n] && !state.releasePending[n];
    }
}

void ChordInput::changeChordDirectly(uint8_t note, uint8_t velocity) {
    const bool added = chord().add(note);
    state_.inputVelocity[note] = velocity;
    if (config().chordExpandEnabled && parts_.expansion->chordType() != kChordTypeOff) {
        parts_.expansion->expandNote(note, velocity);
    } else if (!added) {
        parts_.root->update();
        parts_.outputs->chordOutputOn(note, velocity);
        return;
    }
    if (parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
    parts_.bassVoices->followChord();
    parts_.root->update();
    parts_.outputs->chordOutputOn(note, velocity);
}

void ChordInput::chordNoteUp(uint8_t note, uint32_t source) {
    uint8_t n;
    if (!chordInputNote(note, n)) return;
    ChordInputState& state = state_;
    if (state.held[n] != 0) {
        // Another source still holds the pitch, so it stays in the chord.
        if ((state.held[n] & ~source) != 0) {
            state.held[n] &= ~source;
            return;
        }
        state.held[n] = 0;
        if (state.heldCount > 0) --state.heldCount;
    }
    if (state.heldCount == 0) {
        if (!state.latchOn) parts_.bassVoices->releasePedal();
        if (state.transposedWhileHeld) {
            // The transposed chord's notes, outputs and root note have no keys left to end
            // them, and a chord being collected in the debounce window would bring them back.
            parts_.outputs->chordOutputsAllOff();
            if (parts_.lifetimes->anyNoteSounding()) parts_.lifetimes->releaseAll();
            chord().clear();
            parts_.expansion->forgetAllExpansionNotes();
            discardDebounceWindow();
            parts_.root->update();
            state.transposedWhileHeld = false;
            return;
        }
    }
    if (parts_.looper->recordsChordInput()) parts_.looper->recordChordOff(n);
    if (config().chordDebounceMs != 0 && state.debounceOpen) {
        releaseInWindow(n);
        return;
    }
    releaseChordKey(n);
}

void ChordInput::discardDebounceWindow() {
    ChordInputState& state = state_;
    state.debounceOpen = false;
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
}

// A panic ends what sounds, not what the hands hold: the chord a debounce window was
// collecting becomes the chord at once, without the chord outputs it would have started.
void ChordInput::keepChordThroughPanic() {
    ChordInputState& state = state_;
    // Keys already up leave now, and a chord the looper's replay changed is rebuilt now, while
    // the panic still silences what that changes: later, either would start a root note that
    // no new input asked for.
    serviceRebuildRequest();
    makePendingReleasesDue();
    endDueReleases(now());
    if (!state.debounceOpen) return;
    state.debounceOpen = false;
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
    chord().replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    if (!state.latchOn) return;
    parts_.expansion->forgetAllExpansionNotes();
    state.latchedChordComplete = state.heldCount == 0;
    if (state.latchedChordComplete) state.typeAtCompletion = parts_.expansion->chordType();
}

void ChordInput::releaseInWindow(uint8_t note) {
    ChordInputState& state = state_;
    if (state.latchOn) {
        chord().unmark(note);
    } else {
        state.pendingMarks[note] = false;
        if (config().chordExpandEnabled) releaseExpansionsInWindow(note);
    }
    state.debounceStart = now();
    state.pendingNoteOff[note] = true;
    state.pendingVelocity[note] = 0;
}

// The held chord the window keeps includes the expansion notes of its keys; a key that goes
// up inside the window takes them out with it, or they would outlive every key.
void ChordInput::releaseExpansionsInWindow(uint8_t note) {
    ChordInputState& state = state_;
    for (uint8_t& added : parts_.expansion->notesAddedBy(note)) {
        if (added == kNoNote) continue;
        const uint8_t expansion = added;
        added = kNoNote;
        if (chordNoteStillNeeded(expansion, note)) continue;
        state.pendingMarks[expansion] = false;
        state.pendingNoteOff[expansion] = true;
        state.pendingVelocity[expansion] = 0;
    }
}

// A note that leaves the chord while an unlatched window is open leaves the chord the window
// will install too; the window copied it when it opened.
void ChordInput::leaveWindow(uint8_t note) {
    if (state_.debounceOpen && !state_.latchOn) state_.pendingMarks[note] = false;
}

void ChordInput::releaseChordKey(uint8_t note) {
    ChordInputState& state = state_;
    if (state.latchOn) {
        if (config().chordExpandEnabled) {
            for (uint8_t added : parts_.expansion->notesAddedBy(note)) {
                if (added != kNoNote) chord().unmark(added);
            }
        }
        scheduleKeyRelease(note);
        if (state.heldCount == 0) {
            state.latchedChordComplete = true;
            state.typeAtCompletion = parts_.expansion->chordType();
        }
        return;
    }
    if (config().chordExpandEnabled) releaseExpansionNotes(note);
    scheduleKeyRelease(note);
}

void ChordInput::releaseExpansionNotes(uint8_t note) {
    for (uint8_t& added : parts_.expansion->notesAddedBy(note)) {
        if (added == kNoNote) continue;
        const uint8_t expansion = added;
        added = kNoNote;
        if (chordNoteStillNeeded(expansion, note)) continue;
        chord().remove(expansion);
        leaveWindow(expansion);
        parts_.outputs->chordOutputOff(expansion);
    }
}

void ChordInput::makePendingReleasesDue() {
    ChordInputState& state = state_;
    for (int n = 0; n < kNotes; ++n) {
        if (state.releasePending[n]) state.keyUpTime[n] = now() - kChordKeyReleaseDelayMs;
    }
}

void ChordInput::scheduleKeyRelease(uint8_t note) {
    state_.releasePending[note] = true;
    state_.keyUpTime[note] = now();
}

// The tick plays the hits that waited for the chord to settle right after this, before it
// sends the note-on queue, so that a hit goes out in the same tick in which it stops waiting.
void ChordInput::serviceReleaseDelay(uint32_t now) {
    endDueReleases(now);
    state_.keyArrivedBeforeTick = false;
}

// Keys that went up together leave the chord together and the root is named once for what
// remains, so that a released C major never announces E and G as passing roots.
void ChordInput::endDueReleases(uint32_t now) {
    ChordInputState& state = state_;
    bool removed[kNotes] = {};
    bool anyRemoved = false;
    for (int n = 0; n < kNotes; ++n) {
        if (!state.releasePending[n] || !passed(now, state.keyUpTime[n], kChordKeyReleaseDelayMs)) {
            continue;
        }
        state.releasePending[n] = false;
        const uint8_t note = static_cast<uint8_t>(n);
        if (state.latchOn) {
            chord().unmark(note);
            continue;
        }
        // A re-voicing while the key's release was pending expanded the note again; the key
        // is up, so those expansions go even when another key's expansion keeps the note.
        if (config().chordExpandEnabled) releaseExpansionNotes(note);
        if (chordNoteStillNeeded(note, note)) continue;
        const bool inChord = chord().contains(note);
        chord().remove(note);
        leaveWindow(note);
        if (inChord && parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
        removed[n] = true;
        anyRemoved = true;
    }
    if (!anyRemoved) return;
    parts_.root->update();
    for (int n = 0; n < kNotes; ++n) {
        if (removed[n]) parts_.outputs->chordOutputOff(static_cast<uint8_t>(n));
    }
    // A bass note held until the chord is let go may have started after the last key went
    // up, while its release was still pending; the chord's end is its only release.
    if (chord().empty() && state.heldCount == 0) parts_.bassVoices->releasePedal();
}

void ChordInput::serviceDebounceWindow(uint32_t now) {
    ChordInputState& state = state_;
    const uint32_t window = config().chordDebounceMs;
    if (!state.debounceOpen || window == 0 || !passed(now, state.debounceStart, window)) return;
    state.debounceOpen = false;
    if (state.latchOn) {
        closeLatchedWindow();
    } else {
        closeUnlatchedWindow();
    }
    sendPendingChordOutputs();
}

void ChordInput::closeLatchedWindow() {
    ChordInputState& state = state_;
    parts_.outputs->chordOutputsAllOff();
    if (parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
    chord().replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    parts_.expansion->forgetAllExpansionNotes();
    if (state.heldCount == 0) {
        state.latchedChordComplete = true;
        state.typeAtCompletion = parts_.expansion->chordType();
    } else {
        state.latchedChordComplete = false;
        state.replayEmptied = false;
    }
    parts_.bassVoices->followChord();
    parts_.root->update();
}

void ChordInput::closeUnlatchedWindow() {
    ChordInputState& state = state_;
    int pendingCount = 0;
    bool allInChord = true;
    for (int n = 0; n < kNotes; ++n) {
        if (!state.pendingMarks[n]) continue;
        ++pendingCount;
        if (!chord().contains(static_cast<uint8_t>(n))) allInChord = false;
    }
    const bool changed = pendingCount != chord().size || !allInChord;
    chord().replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    if (!changed) return;
    if (parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
    parts_.bassVoices->followChord();
    parts_.root->update();
}

void ChordInput::sendPendingChordOutputs() {
    ChordInputState& state = state_;
    for (int n = 0; n < kNotes; ++n) {
        const uint8_t note = static_cast<uint8_t>(n);
        // A released key whose note another key's expansion keeps in the chord sounds on.
        if (state.pendingNoteOff[n] && !chord().contains(note))
            parts_.outputs->chordOutputOff(note);
        if (state.pendingVelocity[n] != 0)
            parts_.outputs->chordOutputOn(note, state.pendingVelocity[n]);
    }
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
}

void ChordInput::serviceRebuildRequest() {
    if (!state_.rebuildRequested) return;
    state_.rebuildRequested = false;
    chord().rebuild();
    parts_.bassVoices->followChord();
    parts_.root->update();
}

// A latched chord stays what the pads play when its keys go up, so only a new key changes it.
bool ChordInput::chordChangeUnderway() const {
    if (state_.keyArrivedBeforeTick) return true;
    if (state_.latchOn) return false;
    for (bool pending : state_.releasePending) {
        if (pending) return true;
    }
    return false;
}

void ChordInput::reset(bool latchAlwaysOn) {
    state_ = ChordInputState{};
    state_.latchOn = latchAlwaysOn;
}

bool ChordInput::needsTick() const {
    if (state_.rebuildRequested || state_.debounceOpen || state_.latchReleaseTime != 0) {
        return true;
    }
    for (bool pending : state_.releasePending) {
        if (pending) return true;
    }
    return false;
}

}  // namespace padchorus

#include <cstring>

#include "ChordTypes.h"
#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

bool passed(uint32_t now, uint32_t since, uint32_t ms) {
    return static_cast<int32_t>(now - since) >= static_cast<int32_t>(ms);
}

}  // namespace

bool EngineCore::chordInputNote(uint8_t note, uint8_t& shifted) const {
    if (note < config_->chordInputMinNote || note > config_->chordInputMaxNote) return false;
    const int n = note + 12 * config_->chordInputOctaveShift;
    if (n < 0 || n > 127) return false;
    shifted = static_cast<uint8_t>(n);
    return true;
}

void EngineCore::holdChordKey(uint8_t note, uint32_t source) {
    if (chordInput_.held[note] == 0) ++chordInput_.heldCount;
    chordInput_.held[note] |= source;
}

bool EngineCore::recordsChordInput() const {
    return looper_ && looper_->chordLoopMode() != ChordLoopMode::OUTPUT;
}

void EngineCore::chordNoteDown(uint8_t note, uint8_t velocity, uint32_t source) {
    uint8_t n;
    if (!chordInputNote(note, n)) return;
    ChordInputState& state = chordInput_;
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

void EngineCore::pressNewChordKey(uint8_t n, uint8_t velocity) {
    ChordInputState& state = chordInput_;
    if (recordsChordInput()) looper_->recordChordOn(n, velocity);
    const bool debounce = config_->chordDebounceMs != 0;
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
bool EngineCore::keepLatchedChord(uint8_t note) {
    ChordInputState& state = chordInput_;
    if (state.debounceOpen || chordTypes_.currentType != state.typeAtCompletion ||
        !chord_->contains(note)) {
        return false;
    }
    chord_->mark(note);
    state.latchedChordComplete = chord_->markedCount() == 0;
    return true;
}

void EngineCore::startNewLatchedChord() {
    chordOutputsAllOff();
    chord_->clear();
    forgetAllExpansionNotes();
    if (anyGateNoteSounding()) releaseAll();
    chordInput_.latchedChordComplete = false;
    chordInput_.replayEmptied = false;
}

void EngineCore::collectInWindow(uint8_t note, uint8_t velocity) {
    ChordInputState& state = chordInput_;
    if (!state.debounceOpen && !state.latchOn) keepHeldChordInWindow();
    state.pendingMarks[note] = true;
    state.debounceStart = now_;
    state.pendingVelocity[note] = velocity > 1 ? velocity : 1;
    state.pendingNoteOff[note] = false;
    state.debounceOpen = true;
}

// Without the latch the window collects a change of the held chord: the notes of the keys
// still down stay in it unless their keys go up before the window closes.
void EngineCore::keepHeldChordInWindow() {
    ChordInputState& state = chordInput_;
    for (int n = 0; n < kNotes; ++n) {
        state.pendingMarks[n] = chord_->marks[n] && !state.releasePending[n];
    }
}

void EngineCore::changeChordDirectly(uint8_t note, uint8_t velocity) {
    const bool added = chord_->add(note);
    chordInput_.inputVelocity[note] = velocity;
    if (config_->chordExpandEnabled && chordTypes_.currentType != kChordTypeOff) {
        expandNote(note, velocity);
    } else if (!added) {
        updateRootDetection();
        chordOutputOn(note, velocity);
        return;
    }
    if (anyGateNoteSounding()) releaseAll();
    bassFollowChord();
    updateRootDetection();
    chordOutputOn(note, velocity);
}

void EngineCore::chordNoteUp(uint8_t note, uint32_t source) {
    uint8_t n;
    if (!chordInputNote(note, n)) return;
    ChordInputState& state = chordInput_;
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
        if (!state.latchOn) bassReleasePedal();
        if (state.transposedWhileHeld) {
            // The transposed chord's notes, outputs and root note have no keys left to end
            // them, and a chord being collected in the debounce window would bring them back.
            chordOutputsAllOff();
            if (anyNoteSounding()) releaseAll();
            chord_->clear();
            forgetAllExpansionNotes();
            discardDebounceWindow();
            updateRootDetection();
            state.transposedWhileHeld = false;
            return;
        }
    }
    if (recordsChordInput()) looper_->recordChordOff(n);
    if (config_->chordDebounceMs != 0 && state.debounceOpen) {
        releaseInWindow(n);
        return;
    }
    releaseChordKey(n);
}

void EngineCore::discardDebounceWindow() {
    ChordInputState& state = chordInput_;
    state.debounceOpen = false;
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
}

// A panic ends what sounds, not what the hands hold: the chord a debounce window was
// collecting becomes the chord at once, without the chord outputs it would have started.
void EngineCore::keepChordThroughPanic() {
    ChordInputState& state = chordInput_;
    // Keys already up leave now, and a chord the looper's replay changed is rebuilt now, while
    // the panic still silences what that changes: later, either would start a root note that
    // no new input asked for.
    serviceRebuildRequest();
    makePendingReleasesDue();
    endDueReleases(now_);
    if (!state.debounceOpen) return;
    state.debounceOpen = false;
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
    chord_->replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    if (!state.latchOn) return;
    forgetAllExpansionNotes();
    state.latchedChordComplete = state.heldCount == 0;
    if (state.latchedChordComplete) state.typeAtCompletion = chordTypes_.currentType;
}

void EngineCore::releaseInWindow(uint8_t note) {
    ChordInputState& state = chordInput_;
    if (state.latchOn) {
        chord_->unmark(note);
    } else {
        state.pendingMarks[note] = false;
        if (config_->chordExpandEnabled) releaseExpansionsInWindow(note);
    }
    state.debounceStart = now_;
    state.pendingNoteOff[note] = true;
    state.pendingVelocity[note] = 0;
}

// The held chord the window keeps includes the expansion notes of its keys; a key that goes
// up inside the window takes them out with it, or they would outlive every key.
void EngineCore::releaseExpansionsInWindow(uint8_t note) {
    ChordInputState& state = chordInput_;
    for (uint8_t& added : state.expansionNotes[note]) {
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
void EngineCore::leaveWindow(uint8_t note) {
    if (chordInput_.debounceOpen && !chordInput_.latchOn) chordInput_.pendingMarks[note] = false;
}

void EngineCore::releaseChordKey(uint8_t note) {
    ChordInputState& state = chordInput_;
    if (state.latchOn) {
        if (config_->chordExpandEnabled) {
            for (uint8_t added : state.expansionNotes[note]) {
                if (added != kNoNote) chord_->unmark(added);
            }
        }
        scheduleKeyRelease(note);
        if (state.heldCount == 0) {
            state.latchedChordComplete = true;
            state.typeAtCompletion = chordTypes_.currentType;
        }
        return;
    }
    if (config_->chordExpandEnabled) releaseExpansionNotes(note);
    scheduleKeyRelease(note);
}

void EngineCore::releaseExpansionNotes(uint8_t note) {
    for (uint8_t& added : chordInput_.expansionNotes[note]) {
        if (added == kNoNote) continue;
        const uint8_t expansion = added;
        added = kNoNote;
        if (chordNoteStillNeeded(expansion, note)) continue;
        chord_->remove(expansion);
        leaveWindow(expansion);
        chordOutputOff(expansion);
    }
}

void EngineCore::makePendingReleasesDue() {
    ChordInputState& state = chordInput_;
    for (int n = 0; n < kNotes; ++n) {
        if (state.releasePending[n]) state.keyUpTime[n] = now_ - kChordKeyReleaseDelayMs;
    }
}

void EngineCore::scheduleKeyRelease(uint8_t note) {
    chordInput_.releasePending[note] = true;
    chordInput_.keyUpTime[note] = now_;
}

// Runs before the tick sends the note-on queue, so a hit that waited for the chord to settle
// goes out in the same tick in which it stops waiting.
void EngineCore::serviceReleaseDelay(uint32_t now) {
    endDueReleases(now);
    chordInput_.keyArrivedBeforeTick = false;
    playHitsIfChordSettled();
}

// Keys that went up together leave the chord together and the root is named once for what
// remains, so that a released C major never announces E and G as passing roots.
void EngineCore::endDueReleases(uint32_t now) {
    ChordInputState& state = chordInput_;
    bool removed[kNotes] = {};
    bool anyRemoved = false;
    for (int n = 0; n < kNotes; ++n) {
        if (!state.releasePending[n] || !passed(now, state.keyUpTime[n], kChordKeyReleaseDelayMs)) {
            continue;
        }
        state.releasePending[n] = false;
        const uint8_t note = static_cast<uint8_t>(n);
        if (state.latchOn) {
            chord_->unmark(note);
            continue;
        }
        // A re-voicing while the key's release was pending expanded the note again; the key
        // is up, so those expansions go even when another key's expansion keeps the note.
        if (config_->chordExpandEnabled) releaseExpansionNotes(note);
        if (chordNoteStillNeeded(note, note)) continue;
        const bool inChord = chord_->contains(note);
        chord_->remove(note);
        leaveWindow(note);
        if (inChord && anyGateNoteSounding()) releaseAll();
        removed[n] = true;
        anyRemoved = true;
    }
    if (!anyRemoved) return;
    updateRootDetection();
    for (int n = 0; n < kNotes; ++n) {
        if (removed[n]) chordOutputOff(static_cast<uint8_t>(n));
    }
    // A bass note held until the chord is let go may have started after the last key went
    // up, while its release was still pending; the chord's end is its only release.
    if (chord_->empty() && state.heldCount == 0) bassReleasePedal();
}

void EngineCore::serviceDebounceWindow(uint32_t now) {
    ChordInputState& state = chordInput_;
    const uint32_t window = config_->chordDebounceMs;
    if (!state.debounceOpen || window == 0 || !passed(now, state.debounceStart, window)) return;
    state.debounceOpen = false;
    if (state.latchOn) {
        closeLatchedWindow();
    } else {
        closeUnlatchedWindow();
    }
    sendPendingChordOutputs();
}

void EngineCore::closeLatchedWindow() {
    ChordInputState& state = chordInput_;
    chordOutputsAllOff();
    if (anyGateNoteSounding()) releaseAll();
    chord_->replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    forgetAllExpansionNotes();
    if (state.heldCount == 0) {
        state.latchedChordComplete = true;
        state.typeAtCompletion = chordTypes_.currentType;
    } else {
        state.latchedChordComplete = false;
        state.replayEmptied = false;
    }
    bassFollowChord();
    updateRootDetection();
}

void EngineCore::closeUnlatchedWindow() {
    ChordInputState& state = chordInput_;
    int pendingCount = 0;
    bool allInChord = true;
    for (int n = 0; n < kNotes; ++n) {
        if (!state.pendingMarks[n]) continue;
        ++pendingCount;
        if (!chord_->contains(static_cast<uint8_t>(n))) allInChord = false;
    }
    const bool changed = pendingCount != chord_->size || !allInChord;
    chord_->replace(state.pendingMarks);
    std::memset(state.pendingMarks, 0, sizeof(state.pendingMarks));
    if (!changed) return;
    if (anyGateNoteSounding()) releaseAll();
    bassFollowChord();
    updateRootDetection();
}

void EngineCore::sendPendingChordOutputs() {
    ChordInputState& state = chordInput_;
    for (int n = 0; n < kNotes; ++n) {
        const uint8_t note = static_cast<uint8_t>(n);
        // A released key whose note another key's expansion keeps in the chord sounds on.
        if (state.pendingNoteOff[n] && !chord_->contains(note)) chordOutputOff(note);
        if (state.pendingVelocity[n] != 0) chordOutputOn(note, state.pendingVelocity[n]);
    }
    std::memset(state.pendingVelocity, 0, sizeof(state.pendingVelocity));
    std::memset(state.pendingNoteOff, 0, sizeof(state.pendingNoteOff));
}

void EngineCore::serviceRebuildRequest() {
    if (!chordInput_.rebuildRequested) return;
    chordInput_.rebuildRequested = false;
    chord_->rebuild();
    bassFollowChord();
    updateRootDetection();
}

}  // namespace padchorus

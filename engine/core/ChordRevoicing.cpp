#include "BassVoices.h"
#include "ChordExpansion.h"
#include "ChordInput.h"
#include "ChordOutputs.h"
#include "NoteLifetimes.h"
#include "RootDetection.h"

namespace padchorus {

namespace {

constexpr uint8_t kDefaultInputVelocity = 100;

}  // namespace

// Keys and expansions may share notes (C major and E major share E); a note stays in the
// chord while a held key or another key's expansion still asks for it.
bool ChordInput::chordNoteStillNeeded(uint8_t note, uint8_t releasedKey) const {
    if (note >= kNotes) return false;
    return state_.held[note] || parts_.expansion->isExpansionOfAnotherNote(note, releasedKey);
}

void ChordInput::revoiceChord() {
    uint8_t played[ChordSet::kMaxNotes];
    uint8_t velocities[ChordSet::kMaxNotes];
    int count = 0;
    collectPlayedNotes(played, velocities, count);
    if (count == 0) return;
    bool keptByWindow[ChordSet::kMaxNotes] = {};
    takeChordOutOfWindow(played, count, keptByWindow);
    parts_.outputs->chordOutputsAllOff();
    if (parts_.lifetimes->anyGateNoteSounding()) parts_.lifetimes->releaseAll();
    chord().clear();
    parts_.expansion->forgetAllExpansionNotes();
    for (int i = 0; i < count; ++i) {
        chord().add(played[i]);
        if (parts_.expansion->chordType() != kChordTypeOff)
            parts_.expansion->expandNote(played[i], velocities[i]);
        parts_.outputs->chordOutputOn(played[i], velocities[i]);
        if (keptByWindow[i]) keepVoicingInWindow(played[i]);
    }
    parts_.bassVoices->followChord();
    parts_.root->update();
    if (state_.latchOn && state_.heldCount == 0) {
        state_.latchedChordComplete = true;
        state_.typeAtCompletion = parts_.expansion->chordType();
    }
}

// An open window without the latch holds the chord it will become, copied from the old
// voicing; the old expansions leave it and come back re-voiced with their keys, or the window
// would restore a voicing that no key owns any more.
void ChordInput::takeChordOutOfWindow(const uint8_t played[], int count, bool keptByWindow[]) {
    ChordInputState& state = state_;
    if (!state.debounceOpen || state.latchOn) return;
    for (int i = 0; i < count; ++i) keptByWindow[i] = state.pendingMarks[played[i]];
    // Every mark, not only the lowest seven notes: the re-voicing clears them all, and a
    // marked expansion above the seventh would come back with the window and no key to own it.
    for (int n = 0; n < kNotes; ++n) {
        if (chord().marks[n]) state.pendingMarks[n] = false;
    }
}

void ChordInput::keepVoicingInWindow(uint8_t note) {
    state_.pendingMarks[note] = true;
    for (uint8_t added : parts_.expansion->notesAddedBy(note)) {
        if (added != kNoNote) state_.pendingMarks[added] = true;
    }
}

// The notes the player pressed, as opposed to the ones an earlier expansion added; a key
// held down counts as pressed even when another key's expansion shares it.
void ChordInput::collectPlayedNotes(uint8_t notes[], uint8_t velocities[], int& count) const {
    count = 0;
    for (int i = 0; i < chord().size && i < ChordSet::kMaxNotes; ++i) {
        const uint8_t note = chord().notes[i];
        if (!state_.held[note] && parts_.expansion->isExpansionOfAnotherNote(note)) continue;
        const uint8_t velocity = state_.inputVelocity[note];
        notes[count] = note;
        velocities[count] = velocity != 0 ? velocity : kDefaultInputVelocity;
        ++count;
    }
}

}  // namespace padchorus

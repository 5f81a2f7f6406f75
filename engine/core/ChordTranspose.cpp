#include <cstring>

#include "BassVoices.h"
#include "ChordExpansion.h"
#include "ChordInput.h"
#include "ChordOutputs.h"
#include "LooperLink.h"
#include "NoteLifetimes.h"

namespace padchorus {

namespace {

constexpr uint8_t kUnrecordedVelocity = 100;

}  // namespace

void ChordInput::transposeKeyDown(uint8_t note) {
    if (note >= kNotes) return;
    state_.transposeKeys[note] = true;
    retargetTransposition();
}

void ChordInput::transposeKeyUp(uint8_t note) {
    if (note >= kNotes) return;
    state_.transposeKeys[note] = false;
    for (bool held : state_.transposeKeys) {
        if (held) {
            retargetTransposition();
            return;
        }
    }
}

void ChordInput::pressTransposeModeKey(uint8_t note, uint32_t source) {
    state_.transposeModeKeys[note & 127] |= source;
    transposeKeyDown(note);
}

// The transposition ends with the last source's key on the pitch.
bool ChordInput::releaseTransposeModeKey(uint8_t note, uint32_t source) {
    uint32_t& transposing = state_.transposeModeKeys[note & 127];
    if ((transposing & source) == 0) return false;
    transposing &= ~source;
    if (transposing == 0) transposeKeyUp(note);
    return true;
}

// Moves the chord so that its lowest note lands on the lowest transpose key held.
void ChordInput::retargetTransposition() {
    if (chord().empty()) return;
    int target = -1;
    for (int n = 0; n < kNotes && target < 0; ++n) {
        if (state_.transposeKeys[n]) target = n;
    }
    if (target < 0) return;
    const int d = target - chord().notes[0];
    if (d == 0) return;
    if (parts_.lifetimes->anyNoteSounding()) parts_.lifetimes->releaseAll();
    uint8_t notes[ChordSet::kMaxNotes] = {};
    uint8_t velocities[ChordSet::kMaxNotes] = {};
    const int count = chord().size;
    for (int i = 0; i < count; ++i) {
        const uint8_t note = chord().notes[i];
        notes[i] = note;
        velocities[i] = parts_.outputs->passthroughVelocity(note, kUnrecordedVelocity);
    }
    parts_.outputs->chordOutputsAllOff();
    chord().transpose(d);
    parts_.expansion->moveWithChord(d);
    moveReleasesWithChord(notes, count, d);
    if (state_.debounceOpen) moveDebounceWindow(d);
    for (int i = 0; i < count; ++i) {
        const int moved = notes[i] + d;
        if (moved >= 0 && moved <= 127)
            parts_.outputs->chordOutputOn(static_cast<uint8_t>(moved), velocities[i]);
    }
    if (state_.heldCount > 0) state_.transposedWhileHeld = true;
    parts_.looper->addTransposeOffset(d);
    parts_.bassVoices->followChord();
}

// A key released just before the chord moved still takes its note along, now transposed;
// otherwise the moved note would stay in the chord, and sound, with no key left to end it.
void ChordInput::moveReleasesWithChord(const uint8_t notes[], int count, int d) {
    ChordInputState& state = state_;
    bool pending[ChordSet::kMaxNotes] = {};
    uint32_t keyUpTimes[ChordSet::kMaxNotes] = {};
    for (int i = 0; i < count; ++i) {
        pending[i] = state.releasePending[notes[i]];
        keyUpTimes[i] = state.keyUpTime[notes[i]];
        state.releasePending[notes[i]] = false;
    }
    for (int i = 0; i < count; ++i) {
        const int moved = notes[i] + d;
        if (!pending[i] || moved < 0 || moved > 127) continue;
        state.releasePending[moved] = true;
        state.keyUpTime[moved] = keyUpTimes[i];
    }
}

// The chord being collected moves with the chord it will replace, so that a note released
// inside the window still stops the moved note it now sounds as.
void ChordInput::moveDebounceWindow(int d) {
    ChordInputState& state = state_;
    bool marks[kNotes] = {};
    uint8_t velocities[kNotes] = {};
    bool noteOffs[kNotes] = {};
    for (int n = 0; n < kNotes; ++n) {
        const int moved = n + d;
        if (moved < 0 || moved > 127) continue;
        marks[moved] = state.pendingMarks[n];
        velocities[moved] = state.pendingVelocity[n];
        noteOffs[moved] = state.pendingNoteOff[n];
    }
    std::memcpy(state.pendingMarks, marks, sizeof(marks));
    std::memcpy(state.pendingVelocity, velocities, sizeof(velocities));
    std::memcpy(state.pendingNoteOff, noteOffs, sizeof(noteOffs));
}

// The looper has already moved the note by its transpose offset.
void ChordInput::replayChordOn(uint8_t note, uint8_t velocity) {
    if (note >= kNotes) return;
    ChordInputState& state = state_;
    if (state.latchOn && state.replayEmptied) {
        parts_.outputs->chordOutputsAllOff();
        state.replayEmptied = false;
    }
    chord().mark(note);
    state.rebuildRequested = true;
    const bool wasReplaying = parts_.looper->replaying();
    parts_.looper->setReplaying(true);
    parts_.outputs->chordOutputOn(note, velocity);
    parts_.looper->setReplaying(wasReplaying);
}

void ChordInput::replayChordOff(uint8_t note) {
    if (note >= kNotes) return;
    if (state_.latchOn) {
        chord().unmark(note);
        if (chord().markedCount() == 0) state_.replayEmptied = true;
        return;
    }
    chord().remove(note);
    // An open window copied the chord when it opened and would bring the note back.
    leaveWindow(note);
    // The replay's chord-off ends the root note, the note's expansions and a pedal bass note
    // like a released key does; nothing else would end them once the loop stops.
    state_.rebuildRequested = true;
    const bool wasReplaying = parts_.looper->replaying();
    parts_.looper->setReplaying(true);
    if (config().chordExpandEnabled) releaseExpansionNotes(note);
    parts_.outputs->chordOutputOff(note);
    parts_.looper->setReplaying(wasReplaying);
    if (chord().empty() && state_.heldCount == 0) parts_.bassVoices->releasePedal();
}

}  // namespace padchorus

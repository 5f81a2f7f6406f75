#include <cstring>

#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

constexpr uint8_t kUnrecordedVelocity = 100;

}  // namespace

void EngineCore::transposeKeyDown(uint8_t note) {
    if (note >= kNotes) return;
    chordInput_.transposeKeys[note] = true;
    retargetTransposition();
}

void EngineCore::transposeKeyUp(uint8_t note) {
    if (note >= kNotes) return;
    chordInput_.transposeKeys[note] = false;
    for (bool held : chordInput_.transposeKeys) {
        if (held) {
            retargetTransposition();
            return;
        }
    }
}

// Moves the chord so that its lowest note lands on the lowest transpose key held.
void EngineCore::retargetTransposition() {
    if (chord_->empty()) return;
    int target = -1;
    for (int n = 0; n < kNotes && target < 0; ++n) {
        if (chordInput_.transposeKeys[n]) target = n;
    }
    if (target < 0) return;
    const int d = target - chord_->notes[0];
    if (d == 0) return;
    if (anyNoteSounding()) releaseAll();
    uint8_t notes[ChordSet::kMaxNotes] = {};
    uint8_t velocities[ChordSet::kMaxNotes] = {};
    const int count = chord_->size;
    for (int i = 0; i < count; ++i) {
        const uint8_t note = chord_->notes[i];
        notes[i] = note;
        velocities[i] = chordInput_.passthroughSounding[note]
                            ? chordInput_.passthroughVelocity[note]
                            : kUnrecordedVelocity;
    }
    chordOutputsAllOff();
    chord_->transpose(d);
    moveExpansionsWithChord(d);
    moveReleasesWithChord(notes, count, d);
    if (chordInput_.debounceOpen) moveDebounceWindow(d);
    for (int i = 0; i < count; ++i) {
        const int moved = notes[i] + d;
        if (moved >= 0 && moved <= 127) chordOutputOn(static_cast<uint8_t>(moved), velocities[i]);
    }
    if (chordInput_.heldCount > 0) chordInput_.transposedWhileHeld = true;
    if (looper_) looper_->addTransposeOffset(d);
    bassFollowChord();
}

// A key released just before the chord moved still takes its note along, now transposed;
// otherwise the moved note would stay in the chord, and sound, with no key left to end it.
void EngineCore::moveReleasesWithChord(const uint8_t notes[], int count, int d) {
    ChordInputState& state = chordInput_;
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

// A moved note keeps its moved expansions, so that the chord-off of a looped note, which
// arrives transposed too, still takes them out of the chord.
void EngineCore::moveExpansionsWithChord(int d) {
    uint8_t moved[kNotes][4];
    std::memset(moved, kNoNote, sizeof(moved));
    for (int key = 0; key < kNotes; ++key) {
        const int to = key + d;
        if (to < 0 || to > 127) continue;
        for (int k = 0; k < 4; ++k) {
            const int added = chordInput_.expansionNotes[key][k];
            if (added == kNoNote || added + d < 0 || added + d > 127) continue;
            moved[to][k] = static_cast<uint8_t>(added + d);
        }
    }
    std::memcpy(chordInput_.expansionNotes, moved, sizeof(moved));
}

// The chord being collected moves with the chord it will replace, so that a note released
// inside the window still stops the moved note it now sounds as.
void EngineCore::moveDebounceWindow(int d) {
    ChordInputState& state = chordInput_;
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
void EngineCore::replayChordOn(uint8_t note, uint8_t velocity) {
    if (!config_ || note >= kNotes) return;
    ChordInputState& state = chordInput_;
    if (state.latchOn && state.replayEmptied) {
        chordOutputsAllOff();
        state.replayEmptied = false;
    }
    chord_->mark(note);
    state.rebuildRequested = true;
    const bool wasReplaying = looperReplay_;
    looperReplay_ = true;
    chordOutputOn(note, velocity);
    looperReplay_ = wasReplaying;
}

void EngineCore::replayChordOff(uint8_t note) {
    if (!config_ || note >= kNotes) return;
    if (chordInput_.latchOn) {
        chord_->unmark(note);
        if (chord_->markedCount() == 0) chordInput_.replayEmptied = true;
        return;
    }
    chord_->remove(note);
    // An open window copied the chord when it opened and would bring the note back.
    leaveWindow(note);
    // The replay's chord-off ends the root note, the note's expansions and a pedal bass note
    // like a released key does; nothing else would end them once the loop stops.
    chordInput_.rebuildRequested = true;
    const bool wasReplaying = looperReplay_;
    looperReplay_ = true;
    if (config_->chordExpandEnabled) releaseExpansionNotes(note);
    chordOutputOff(note);
    looperReplay_ = wasReplaying;
    if (chord_->empty() && chordInput_.heldCount == 0) bassReleasePedal();
}

}  // namespace padchorus

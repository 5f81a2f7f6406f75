#include "ChordTypes.h"

#include <cstring>

#include "EngineCore.h"

namespace padchorus {

namespace {

constexpr uint8_t kDefaultInputVelocity = 100;

bool isChordTypeAction(PadAction action) {
    return action >= PadAction::CHORD_BYPASS && action <= PadAction::CHORD_ITER4_DOWN;
}

int actionOffset(PadAction action, PadAction first) {
    return static_cast<int>(action) - static_cast<int>(first);
}

// Steps an iterator pad pair's position one type up or down, wrapping at both ends.
uint8_t stepSequence(uint8_t& position, int sequence, bool up) {
    const uint8_t length = kChordTypeSequences[sequence].length;
    if (up) {
        position = static_cast<uint8_t>((position + 1) % length);
    } else {
        position =
            static_cast<uint8_t>(position == 0 || position >= length ? length - 1 : position - 1);
    }
    return kChordTypeSequences[sequence].types[position];
}

}  // namespace

void EngineCore::selectChordType(uint8_t type) {
    if (type >= kChordTypeCount) type = kChordTypeOff;
    if (type == chordTypes_.currentType) return;
    chordTypes_.currentType = type;
    if (config_->chordExpandLiveUpdate && !chord_->empty()) revoiceChord();
}

void EngineCore::chordTypePad(uint8_t note, const ControllerConfig& controller) {
    if (!config_->chordExpandEnabled) return;
    const int count = controller.padCount < 0          ? 0
                      : controller.padCount > kMaxPads ? kMaxPads
                                                       : controller.padCount;
    for (int i = 0; i < count; ++i) {
        const PadConfig& pad = controller.pads[i];
        if (pad.note != note || !isChordTypeAction(pad.action)) continue;
        if (pad.action <= PadAction::CHORD_QUARTAL) {
            selectChordType(
                static_cast<uint8_t>(actionOffset(pad.action, PadAction::CHORD_BYPASS)));
        } else {
            const int offset = actionOffset(pad.action, PadAction::CHORD_ITER1_UP);
            const int sequence = offset / 2;
            const bool up = offset % 2 == 0;
            selectChordType(stepSequence(chordTypes_.sequencePosition[sequence], sequence, up));
        }
        return;
    }
}

void EngineCore::expandNote(uint8_t note, uint8_t velocity) {
    if (note >= kNotes) return;
    forgetExpansionNotes(note);
    const ChordType& type = kChordTypes[chordTypes_.currentType % kChordTypeCount];
    for (int k = 0; k < type.intervalCount; ++k) {
        const int expansion = note + type.intervals[k];
        if (expansion > 127 || expansion == note) continue;
        const uint8_t added = static_cast<uint8_t>(expansion);
        chord_->add(added);
        chordInput_.expansionNotes[note][k] = added;
        chordOutputOn(added, velocity);
    }
}

// Keys and expansions may share notes (C major and E major share E); a note stays in the
// chord while a held key or another key's expansion still asks for it.
bool EngineCore::chordNoteStillNeeded(uint8_t note, uint8_t releasedKey) const {
    if (note >= kNotes) return false;
    return chordInput_.held[note] || isExpansionOfAnotherNote(note, releasedKey);
}

bool EngineCore::isExpansionOfAnotherNote(uint8_t note, uint8_t ignoredKey) const {
    for (int key = 0; key < kNotes; ++key) {
        if (key == ignoredKey || key == note) continue;
        for (uint8_t added : chordInput_.expansionNotes[key]) {
            if (added == note) return true;
        }
    }
    return false;
}

void EngineCore::forgetExpansionNotes(uint8_t note) {
    std::memset(chordInput_.expansionNotes[note], kNoNote,
                sizeof(chordInput_.expansionNotes[note]));
}

// Called wherever the chord is emptied or moved as a whole: an expansion remembered for a
// key that no longer owns it would keep a later key's own note in the chord as "needed".
void EngineCore::forgetAllExpansionNotes() {
    std::memset(chordInput_.expansionNotes, kNoNote, sizeof(chordInput_.expansionNotes));
}

void EngineCore::revoiceChord() {
    uint8_t played[ChordSet::kMaxNotes];
    uint8_t velocities[ChordSet::kMaxNotes];
    int count = 0;
    collectPlayedNotes(played, velocities, count);
    if (count == 0) return;
    bool keptByWindow[ChordSet::kMaxNotes] = {};
    takeChordOutOfWindow(played, count, keptByWindow);
    chordOutputsAllOff();
    if (anyGateNoteSounding()) releaseAll();
    chord_->clear();
    forgetAllExpansionNotes();
    for (int i = 0; i < count; ++i) {
        chord_->add(played[i]);
        if (chordTypes_.currentType != kChordTypeOff) expandNote(played[i], velocities[i]);
        chordOutputOn(played[i], velocities[i]);
        if (keptByWindow[i]) keepVoicingInWindow(played[i]);
    }
    bassFollowChord();
    updateRootDetection();
    if (chordInput_.latchOn && chordInput_.heldCount == 0) {
        chordInput_.latchedChordComplete = true;
        chordInput_.typeAtCompletion = chordTypes_.currentType;
    }
}

// An open window without the latch holds the chord it will become, copied from the old
// voicing; the old expansions leave it and come back re-voiced with their keys, or the window
// would restore a voicing that no key owns any more.
void EngineCore::takeChordOutOfWindow(const uint8_t played[], int count, bool keptByWindow[]) {
    ChordInputState& state = chordInput_;
    if (!state.debounceOpen || state.latchOn) return;
    for (int i = 0; i < count; ++i) keptByWindow[i] = state.pendingMarks[played[i]];
    // Every mark, not only the lowest seven notes: the re-voicing clears them all, and a
    // marked expansion above the seventh would come back with the window and no key to own it.
    for (int n = 0; n < kNotes; ++n) {
        if (chord_->marks[n]) state.pendingMarks[n] = false;
    }
}

void EngineCore::keepVoicingInWindow(uint8_t note) {
    chordInput_.pendingMarks[note] = true;
    for (uint8_t added : chordInput_.expansionNotes[note]) {
        if (added != kNoNote) chordInput_.pendingMarks[added] = true;
    }
}

// The notes the player pressed, as opposed to the ones an earlier expansion added; a key
// held down counts as pressed even when another key's expansion shares it.
void EngineCore::collectPlayedNotes(uint8_t notes[], uint8_t velocities[], int& count) const {
    count = 0;
    for (int i = 0; i < chord_->size && i < ChordSet::kMaxNotes; ++i) {
        const uint8_t note = chord_->notes[i];
        if (!chordInput_.held[note] && isExpansionOfAnotherNote(note)) continue;
        const uint8_t velocity = chordInput_.inputVelocity[note];
        notes[count] = note;
        velocities[count] = velocity != 0 ? velocity : kDefaultInputVelocity;
        ++count;
    }
}

}  // namespace padchorus

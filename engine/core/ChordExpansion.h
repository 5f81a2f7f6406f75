#pragma once

#include <cstdint>

#include "ChordInput.h"
#include "ChordOutputs.h"
#include "ChordTypeState.h"
#include "CorePart.h"

namespace padchorus {

// Chord types: the type that expansion applies (chosen by pads, iterator pad pairs or a
// control change) and the notes each chord key added to the chord by expansion.
class ChordExpansion : private CorePart {
public:
    ChordExpansion(CoreContext& context, ChordOutputs& outputs, ChordInput& input);

    // The chord type (0 = Off .. 16) that expansion applies now.
    uint8_t chordType() const { return types_.currentType; }
    void selectChordType(uint8_t type);
    void chordTypePad(uint8_t note, const ControllerConfig& controller);
    // Adds the current type's notes above a pressed key to the chord, with their outputs.
    void expandNote(uint8_t note, uint8_t velocity);
    // The notes a key added; kNoNote marks an empty entry.
    uint8_t (&notesAddedBy(uint8_t key))[kMaxChordIntervals] { return added_[key & 127]; }
    bool isExpansionOfAnotherNote(uint8_t note, uint8_t ignoredKey = kNoNote) const;
    void forgetAllExpansionNotes();
    // The chord moved by d semitones: each key keeps its moved expansions.
    void moveWithChord(int d);
    // The type back to Off, the iterators to their start, no expansion remembered.
    void reset();

private:
    void forgetExpansionNotes(uint8_t note);

    PartLink<ChordOutputs> outputs_;
    PartLink<ChordInput> input_;
    ChordTypeState types_;
    // Per chord key, the notes its expansion added.
    uint8_t added_[128][kMaxChordIntervals] = {};
};

}  // namespace padchorus

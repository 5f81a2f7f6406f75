#pragma once

#include <cstdint>

#include "CorePart.h"

namespace padchorus {

class LooperLink;

// The chord outputs: the chord passthrough (the chord's notes on their own channel and port),
// the CHORD_MIRROR copies of the chord in another register and the sustain passthrough.
class ChordOutputs : private CorePart {
public:
    ChordOutputs(CoreContext& context, LooperLink& looper) : CorePart(context), looper_(looper) {}

    void chordOutputOn(uint8_t note, uint8_t velocity);
    void chordOutputOff(uint8_t note);
    void chordOutputsAllOff();
    // The velocity the passthrough plays the note with, or otherwise when it does not sound.
    uint8_t passthroughVelocity(uint8_t note, uint8_t otherwise) const;
    void sustainPassthrough(uint8_t channel, uint8_t number, uint8_t value);
    // Nothing sounds any more (a panic or a change ended it, or the chord is forgotten).
    void forget() { sounding_ = Sounding{}; }

private:
    void passthroughOff(uint8_t note, bool record);
    void mirrorChordNote(uint8_t note, uint8_t velocity, bool record);

    struct Sounding {
        bool passthrough[128] = {};
        uint8_t passthroughVelocity[128] = {};
        // Chord notes whose CHORD_MIRROR copies are sounding. Latched chords can drop notes
        // without a note-off of their own, so the copies cannot be found from the chord alone.
        bool mirror[128] = {};
        // Per CHORD_MIRROR controller and mirrored pitch, how many sounding chord notes share
        // it: chord notes an octave apart mirror to one pitch, which must start once and end
        // with the last of them.
        uint8_t mirrorHolders[kMaxControllers][128] = {};
    };

    PartLink<LooperLink> looper_;
    Sounding sounding_;
};

}  // namespace padchorus

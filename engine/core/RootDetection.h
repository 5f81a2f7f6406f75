#pragma once

#include <cstdint>

#include "ChordSet.h"
#include "CorePart.h"

namespace padchorus {

// The chord's root as a pitch class 0..11, found by stacking thirds over its pitch classes:
// the pitch class from which the longest chain of thirds runs through the chord wins, the
// lowest on a tie. A chord of one or two notes is named by its lowest note; an empty chord
// reads as C.
uint8_t chordRoot(const ChordSet& chord);

class LooperLink;

// Root detection: a note (and optionally a control change) naming the root of the held chord,
// sounding while the chord is held and moving when its root changes.
class RootDetection : private CorePart {
public:
    RootDetection(CoreContext& context, LooperLink& looper) : CorePart(context), looper_(looper) {}

    // After every change of the chord.
    void update();
    // The root note is no longer sounding (a panic or a change ended it).
    void forget() { note_ = kNoNote; }

private:
    bool recordsRootNote() const;
    void sendRootNote(uint8_t note, uint8_t root);
    void stopRootNote();

    PartLink<LooperLink> looper_;
    uint8_t note_ = kNoNote;
};

}  // namespace padchorus

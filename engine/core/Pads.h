#pragma once

#include <cstdint>

#include "CorePart.h"
#include "PadActivityObserver.h"
#include "PadRandom.h"

namespace padchorus {

class BassVoices;
class ChordChangeHits;
class EngineCore;
class NoteLifetimes;

// Pads: what a pad hit plays (chord tones, strums, bass hits, a panic), what its release ends,
// the editor's pad test, and who is told of each hit.
class Pads : private CorePart {
public:
    struct Parts {
        PartLink<NoteLifetimes> lifetimes;
        PartLink<BassVoices> bassVoices;
        PartLink<ChordChangeHits> chordChangeHits;
        // A PANIC pad sets off the whole engine's panic, which no single part owns.
        PartLink<EngineCore> core;
    };

    Pads(CoreContext& context, const Parts& parts) : CorePart(context), parts_(parts) {}

    void playPad(const PadConfig& pad, const ControllerConfig& controller, uint8_t sourceNote,
                 uint8_t sourceChannel, uint8_t velocity);
    // The pad went up: the notes of its hit end (or the hit that waits for a chord change
    // takes the release), and a bass pad's note stops with it in PASSTHROUGH mode.
    void padNoteOff(const ControllerConfig& controller, int index, uint8_t channel, uint8_t padKey,
                    uint8_t releaseNote);
    void reportPadHit(const ControllerConfig& controller, int padIndex);
    // The editor's pad test; reads the clock as an entry point does.
    void triggerPad(int controllerIndex, int padIndex, uint8_t velocity);
    void forgetPadTestReleases();
    // Once a tick: a pad test's stand-in release.
    void servicePadTestReleases(uint32_t now);
    bool needsTick() const;

    void seedRandom(uint32_t seed) { random_.seed(seed); }
    PadRandom& padRandom() { return random_; }
    void setPadActivityObserver(PadActivityObserver* observer) { observer_ = observer; }

private:
    void strum(const ControllerConfig& controller, uint8_t sourceNote, uint8_t sourceChannel,
               uint8_t velocity, int direction, uint8_t octaveProbability);
    void handToBassVoice(const PadConfig& pad, const ControllerConfig& controller,
                         uint8_t velocity);
    void schedulePadTestRelease(int controllerIndex, int padIndex, uint8_t sourceChannel);

    Parts parts_;
    PadRandom random_;
    PadActivityObserver* observer_ = nullptr;
    PadTestRelease padTestReleases_[kPadTestReleaseSlots];
};

}  // namespace padchorus

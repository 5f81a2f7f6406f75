#pragma once

#include <cstdint>

#include "ChordSet.h"
#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

class EngineCore;
class Looper;

// A monophonic bass line for one controller that follows the shared chord. All of its
// output goes to the default port, with flush() after every send.
//
// Called by the engine core and the host with the engine lock held (MIDI input, timer or
// message thread); never allocates.
class BassVoice {
public:
    // Binds the voice to a controller; a note still sounding from an earlier binding is
    // stopped first on the channel it was started on.
    void attachBassVoice(const ControllerConfig& controller, const ChordSet& chord,
                         MidiInterface& output);
    void setLooper(Looper* looper) { looper_ = looper; }
    // The core whose notes share ports and channels with this voice.
    void setCore(EngineCore* core) { core_ = core; }

    void bassHit(uint8_t velocity, PadAction action, OctaveShift octave, uint8_t approachThreshold);
    // After every chord change: walking lines restart, a held note moves to the new root.
    void bassFollowChord();
    // Safe on a voice that was never bound.
    void bassStop();
    // When the last chord key goes up with the latch off: ends a pedal note.
    void bassReleasePedal();
    // The host calls this after every core tick; ends a note whose time is up.
    void bassTick();
    // Another source starts this pitch on this port and channel: the voice's note stops now,
    // so that its later end cannot cut the new note.
    void yieldPitch(uint8_t note, uint8_t channel, const char* device);
    // Whether bassTick() has a note to end at some time.
    bool needsTick() const { return output_ && soundingNote_ != kNoNote && timed_; }

private:
    uint8_t chooseStep(PadAction action, uint8_t velocity, uint32_t now);
    void playHit(uint8_t step, uint8_t velocity, OctaveShift octave, uint8_t approachThreshold,
                 PadAction action, uint32_t now);
    void playPedal(uint8_t velocity, OctaveShift octave);
    void startNote(uint8_t note, uint8_t velocity);
    void stopNote();
    uint8_t root() const;
    uint8_t nextTone(uint8_t previous) const;
    bool hasPhrasePad() const;

    const ControllerConfig* controller_ = nullptr;
    const ChordSet* chord_ = nullptr;
    MidiInterface* output_ = nullptr;
    Looper* looper_ = nullptr;
    EngineCore* core_ = nullptr;

    uint8_t previousStep_ = kNoNote;  // last chosen bass-register note, before the octave
    uint8_t fifthNext_ = 0;           // BASS_ROOT_FIFTH: 1 when the fifth is due
    uint8_t soundingNote_ = kNoNote;
    uint8_t soundingChannel_ = 0;  // where soundingNote_ was started
    bool timed_ = false;           // soundingNote_ stops at endTime_
    uint32_t endTime_ = 0;
    uint32_t lastHit_ = 0;
    bool heldUntilChordRelease_ = false;
};

}  // namespace padchorus

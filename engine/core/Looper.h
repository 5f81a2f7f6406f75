#pragma once

#include <cstdint>

#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

class EngineCore;

enum class LooperState : uint8_t {
    IDLE = 0,
    ARMED = 1,
    RECORDING = 2,
    LOOPING = 3,
    OVERDUBBING = 4,
    STOPPED = 5,
};

// One recorded event; time is in ms from the loop start.
struct LoopEvent {
    enum Type : uint8_t {
        NOTE_ON = 0,
        NOTE_OFF = 1,
        CONTROL_CHANGE = 2,
        CHORD_ON = 3,
        CHORD_OFF = 4
    };

    uint32_t time = 0;
    uint8_t type = NOTE_ON;
    uint8_t channel = 0;
    uint8_t number = 0;  // note or controller number
    uint8_t value = 0;   // velocity or controller value
    // Overdubbed and not yet passed by the playhead: the player has just heard it live, so
    // its first replay is one whole loop later.
    bool fresh = false;
};

// Records what the engine plays as timed events, closes them into a loop and replays it.
//
// Every call comes from the engine core or the host with the engine lock held (MIDI input,
// timer or message thread); the looper keeps fixed tables only and never allocates.
class Looper {
public:
    static constexpr int kMaxEvents = 2048;
    static constexpr uint32_t kDoubleTapMs = 500;
    static constexpr uint32_t kShortestLoopMs = 10;
    static constexpr int kMaxTransposeOffset = 48;

    void bindOutput(MidiInterface& output) { output_ = &output; }
    // On every configuration apply, before the core's attach. What plays, what was recorded
    // and where the loop stands are kept, unless the looper is disabled (cleared) or left
    // without controls (stopped).
    void configureLooper(const Config& config);
    // When the host clears the chord set, which held the replayed chord notes.
    void forgetReplayedChord();
    // What the engine panic (and a looper left without controls) needs: a playing loop stops,
    // a take in progress is dropped, an armed looper disarms, and a stopped loop stays stopped;
    // unlike the STOP control it never starts a loop.
    void stopPlayback();
    // Chord events are replayed through the core so that pads follow a looped chord.
    void setCore(EngineCore* core) { core_ = core; }

    void recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel);
    void recordNoteOff(uint8_t note, uint8_t channel);
    void recordChordOn(uint8_t note, uint8_t velocity);
    void recordChordOff(uint8_t note);

    // Looper controls; true when the message was a control and must go no further.
    bool noteControl(uint8_t channel, uint8_t note, const char* sourceDevice);
    bool ccControl(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void looperAction(LooperAction action);
    // At the end of every core tick.
    void looperTick();

    bool transposeMode() const { return transposeMode_; }
    int transposeOffset() const { return transposeOffset_; }
    // Clamped to -48..+48.
    void addTransposeOffset(int semitones);
    ChordLoopMode chordLoopMode() const { return chordLoopMode_; }

    LooperState state() const { return state_; }
    // Whether looperTick() has anything to play.
    bool needsTick() const {
        return loopLength_ != 0 &&
               (state_ == LooperState::LOOPING || state_ == LooperState::OVERDUBBING);
    }
    int eventCount() const { return eventCount_; }
    uint32_t loopLength() const { return loopLength_; }
    uint8_t currentDecay() const { return currentDecay_; }

private:
    uint32_t now() const { return output_->millis(); }
    bool records() const;
    void startRecordingIfArmed();
    void append(LoopEvent::Type type, uint8_t channel, uint8_t number, uint8_t value);
    bool controlAccepted(uint8_t channel, const char* sourceDevice) const;
    bool pressControl(bool isCC, uint8_t channel, uint8_t number);
    LooperAction doubleTapAction(bool isCC, uint8_t channel, uint8_t number) const;

    void recordToggle();
    void stop();
    void restart();
    void arm();
    void closeLoop();
    void undo();
    void clearAll();
    void clearEvents();
    void panic();

    void playRange(uint32_t from, uint32_t to);
    void playEvent(const LoopEvent& event);
    void replayChord(const LoopEvent& event);
    void sendChordOn(uint8_t recorded, uint8_t velocity);
    void sendChordOff(uint8_t recorded);
    void releaseReplayedChord();
    void untransposeReplayedChord();
    void addSounding(uint8_t note, uint8_t channel);
    void removeSounding(uint8_t note, uint8_t channel);
    void stopSounding();
    void wrapLoop();
    void frippertronicsPass();
    void markFadedNotes(bool marked[]) const;

    MidiInterface* output_ = nullptr;
    EngineCore* core_ = nullptr;

    LooperState state_ = LooperState::IDLE;
    LoopEvent events_[kMaxEvents];
    uint16_t eventCount_ = 0;
    uint16_t undoCount_ = 0;  // event count before the current overdub; 0 = nothing to undo
    uint32_t recordStart_ = 0;
    uint32_t loopLength_ = 0;  // 0 = no loop
    uint32_t playPosition_ = 0;
    uint32_t lastTick_ = 0;
    // A flag rather than a zero time, so a tick that lands on the clock's wrap to 0 counts.
    bool hasLastTick_ = false;
    uint16_t decayStart_ = 0;

    // Every note the replay started and has not ended, per channel and pitch: a loop can hold
    // any number of notes at once, and STOP, CLEAR and the wrap must end each of them.
    bool sounding_[16][128] = {};
    // Velocity of each recorded chord note the replay holds in the core's chord; 0 = none.
    uint8_t replayedVelocity_[128] = {};

    uint8_t currentDecay_ = 0;
    uint8_t configuredDecay_ = 0;
    ChordLoopMode chordLoopMode_ = ChordLoopMode::OUTPUT;
    char inputDevice_[kDeviceNameSize] = {};
    uint8_t inputChannel_ = 0;
    LooperControl controls_[kMaxLooperControls] = {};
    uint8_t controlCount_ = 0;
    LooperControl doubleTaps_[kMaxLooperDoubleTaps] = {};
    uint8_t doubleTapCount_ = 0;
    uint32_t lastPress_[kMaxLooperControls] = {};  // 0 = not pressed

    bool transposeMode_ = false;
    int transposeOffset_ = 0;
};

}  // namespace padchorus

#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "config/Config.h"

namespace padchorus::test {

// One input message of a performance, at a time in milliseconds after its start.
struct PerformanceEvent {
    enum Kind { NoteOn, NoteOff, ControlChange };
    uint32_t time;
    Kind kind;
    uint8_t channel;
    uint8_t data1;                 // note or controller number
    uint8_t data2;                 // velocity or value
    const char* device = nullptr;  // the source port; null for the program's own
};

// A seeded random configuration and a timed performance over it, built the way a band plays:
// chord changes and drum hits fall on a shared beat grid, so many land in the same millisecond,
// and pads of different controllers share output channels and pitches.
//
// Each feature is one method that adds controllers or events; a test picks the features it
// wants, and more can be added without changing the others. The same seed gives the same
// configuration and events.
class RandomPerformance {
public:
    explicit RandomPerformance(uint32_t seed);

    // ---- configuration: call before events() ----
    // Resets to the defaults with no controllers, random strum delay, gate lengths and latch.
    void baseConfiguration(Config& config);
    // A DRUM_MAP controller with random pad actions (chord tones, strums, iterators) on a
    // random shared output channel and device; returns nullptr when the table is full.
    ControllerConfig* addPadController(Config& config, uint8_t inputChannel);
    // One bass pad on an otherwise chord-tone pad controller.
    void addBassPad(ControllerConfig& controller);
    // A NOTE_REMAP controller whose connections play chord-range pitches.
    ControllerConfig* addRemapController(Config& config, uint8_t inputChannel);
    // A KEYBOARD_MAP controller whose keys below splitNote are chord keys, a second chord
    // source beside the chord channel, with two chord-tone pads above it.
    ControllerConfig* addSplitKeyboard(Config& config, uint8_t inputChannel, uint8_t splitNote);
    // A CC_STRUM controller sweeping the chord with control change 1.
    ControllerConfig* addCcStrumController(Config& config, uint8_t inputChannel);

    // ---- events over the configuration ----
    // Chord changes on the chord channel, every one to four beats; each chord's keys go down
    // together (some a few milliseconds apart) and the previous keys go up at the change.
    void chordTrack(const Config& config, uint32_t lengthMs);
    // Chord keys low..high held for up to four beats, one about every two beats over lengthMs,
    // from a second source: another device on the chord channel or a split keyboard's half.
    void heldChordKeys(uint8_t channel, const char* device, int low, int high, uint32_t lengthMs);
    // Hits on every pad and connection note of the controllers listening on inputChannel,
    // mostly on the beat, each with its own note-off after 0..400 ms.
    void hits(const Config& config, uint8_t inputChannel, uint32_t lengthMs);
    // Control-change sweeps of CC strum controllers listening on inputChannel.
    void sweeps(const Config& config, uint8_t inputChannel, uint32_t lengthMs);
    // The events in time order; events of one millisecond keep the order they were made in.
    std::vector<PerformanceEvent> events() const;
    // A time after every event by which every note the performance started must have ended:
    // the last event plus the longest note, strum or bass length the configuration allows.
    uint32_t quietTime(const Config& config) const;

    std::mt19937& random() { return random_; }
    uint32_t beatMs() const { return beatMs_; }
    // A random number in low..high, both included.
    int between(int low, int high);
    bool chance(int percent) { return between(0, 99) < percent; }
    // A random time on the grid: on the beat, on an off-beat, or (rarely) anywhere.
    uint32_t gridTime(uint32_t lengthMs);
    void add(uint32_t time, PerformanceEvent::Kind kind, uint8_t channel, uint8_t data1,
             uint8_t data2, const char* device = nullptr);

private:
    uint8_t randomOutputChannel();
    const char* randomOutputDevice();
    void addPads(ControllerConfig& controller);
    void hitKey(uint8_t channel, uint8_t note, uint32_t time);

    std::mt19937 random_;
    uint32_t beatMs_ = 125;
    std::vector<PerformanceEvent> events_;
    // Per channel and note, the time until which a key is down, so that a key is not struck
    // again while it is held: a drum or key sends its note-off before the next note-on.
    uint32_t keyFreeAt_[17][128] = {};
    uint32_t lastEventTime_ = 0;
};

}  // namespace padchorus::test

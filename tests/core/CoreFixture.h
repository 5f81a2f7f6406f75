#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineState.h"
#include "MidiInterface.h"

namespace padchorus::test {

// One message the core sent, with the clock reading at the time of the send.
struct Sent {
    enum Kind { NoteOn, NoteOff, ControlChange, ChannelPressure };
    Kind kind;
    uint8_t data1;  // note, controller or pressure value
    uint8_t data2;  // velocity or value; 0 for pressure
    uint8_t channel;
    std::string device;  // "" for the default port
    uint32_t time;

    bool operator==(const Sent& other) const;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent);

Sent on(uint8_t note, uint8_t velocity, uint8_t channel, uint32_t time,
        const std::string& device = "PadChorus");
Sent off(uint8_t note, uint8_t channel, uint32_t time, const std::string& device = "PadChorus");
Sent cc(uint8_t controller, uint8_t value, uint8_t channel, uint32_t time,
        const std::string& device = "");
Sent pressure(uint8_t value, uint8_t channel, uint32_t time, const std::string& device = "");

// A GoogleTest parameter name made of a case description: letters and digits kept, the rest '_'.
std::string caseName(const char* description);

// Records every send in order; the test owns the clock.
class RecordingMidi : public MidiInterface {
public:
    void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                       const char* device) override;
    void channelPressure(uint8_t value, uint8_t channel, const char* device) override;
    uint32_t millis() override { return now; }
    void flush() override { ++flushes; }

    uint32_t now = 1000;
    int flushes = 0;
    std::vector<Sent> sent;
    // Non-zero velocities passed to noteOff; the core must never pass one.
    int noteOffsWithVelocity = 0;
};

// Drives a whole engine (configuration, chord, bass voices, looper, core) through its
// entry points with a clock the test sets.
class CoreTest : public ::testing::Test {
protected:
    CoreTest();

    // An empty configuration with the global defaults and no controllers.
    void startEmpty();
    // Applies the current configuration as the host does on every change.
    void apply();

    ControllerConfig& addDrumController(uint8_t inputChannel, uint8_t outputChannel,
                                        DurationMode mode = DurationMode::PASSTHROUGH);
    ControllerConfig& addKeyboardController(uint8_t inputChannel, uint8_t outputChannel,
                                            DurationMode mode = DurationMode::PASSTHROUGH);

    void noteOn(uint8_t channel, uint8_t note, uint8_t velocity = 100,
                const char* device = nullptr);
    void noteOff(uint8_t channel, uint8_t note, const char* device = nullptr);
    void controlChange(uint8_t channel, uint8_t number, uint8_t value,
                       const char* device = nullptr);
    // Holds a chord on the chord channel and lets it settle.
    void holdChord(std::initializer_list<uint8_t> notes, uint8_t velocity = 100);

    // One timer tick at the current time (the host's tick: core, then bass voices).
    void tick();
    // Advances the clock one millisecond at a time, ticking after each step.
    void runFor(uint32_t ms);
    // Returns what was sent since the last call and forgets it.
    std::vector<Sent> take();
    // Notes switched on and not yet off, as "channel:note@device" strings.
    std::vector<std::string> soundingNotes() const;

    RecordingMidi midi;
    EngineState engine;
    Config& config = engine.config;
    size_t taken = 0;
};

}  // namespace padchorus::test

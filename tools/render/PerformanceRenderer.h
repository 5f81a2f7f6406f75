#pragma once

#include <vector>

#include "MidiInterface.h"
#include "RenderTypes.h"
#include "config/Config.h"

namespace padchorus {

// The engine's output during a render: every send is recorded with the simulated time, and the
// clock reads kClockStartMs + t at simulated millisecond t.
class SimulatedOutput : public MidiInterface {
public:
    explicit SimulatedOutput(Rendering& rendering) : rendering_(rendering) {}

    void setTime(uint32_t timeMs) { timeMs_ = timeMs; }

    void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                       const char* device) override;
    void channelPressure(uint8_t value, uint8_t channel, const char* device) override;
    uint32_t millis() override { return kClockStartMs + timeMs_; }
    void flush() override {}

private:
    void record(SentMessage::Kind kind, uint8_t channel, uint8_t data1, uint8_t data2,
                const char* device);

    Rendering& rendering_;
    uint32_t timeMs_ = 0;
};

struct RenderSettings {
    unsigned seed = 1;
    uint32_t durationMs = 0;
};

// The default length of a render: the last event plus five seconds for notes to end.
uint32_t defaultDuration(const std::vector<InputEvent>& events);

// Runs a performance through the program's engine on a simulated clock. The engine is set up
// from `config` with the program's apply steps; then for each millisecond t from 0 to the
// duration the events at t are delivered in order, as the host delivers them, followed by one
// timer tick. `events` must be in time order. A configuration change event switches to
// `changes[configIndex]` the way the program takes a saved configuration.
Rendering renderPerformance(const Config& config, const std::vector<InputEvent>& events,
                            const RenderSettings& settings,
                            const std::vector<Config>& changes = {});

}  // namespace padchorus

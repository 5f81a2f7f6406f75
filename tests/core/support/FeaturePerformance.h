#pragma once

#include <cstdint>
#include <vector>

#include "RandomPerformance.h"
#include "config/Config.h"

namespace padchorus::test {

// Something the player does outside MIDI input: the editor's pad test or the tray's panic.
struct PerformanceAction {
    enum Kind { PadTest, Panic };
    uint32_t time;
    Kind kind;
    uint8_t controllerIndex = 0;
    uint8_t padIndex = 0;
};

// Every feature of the core at once over a seeded RandomPerformance: chord keys under each
// latch mode with its pedal, debounce, transpose keys, chord passthrough and a mirror, chord
// expansion by control change and by chord-type pads, root detection, pad, remap and CC strum
// controllers with zones, a CC router and a converter, the looper with every control and double
// taps, pad tests and panics. The performance ends with the looper stopped and cleared and every
// key, pad and pedal released; the same seed gives the same configuration and performance.
class FeaturePerformance {
public:
    static constexpr uint8_t kPassthroughChannel = 6;
    static constexpr uint8_t kMirrorChannel = 7;
    static constexpr uint8_t kRootChannel = 8;

    explicit FeaturePerformance(uint32_t seed) : random_(seed) {}

    void configure(Config& config);
    // Builds the events of a performance lengthMs long, then its ending.
    void perform(const Config& config, uint32_t lengthMs);

    std::vector<PerformanceEvent> events() const { return random_.events(); }
    const std::vector<PerformanceAction>& actions() const { return actions_; }
    // The time by which everything the performance started must have ended.
    uint32_t endTime() const { return endTime_; }

private:
    void configureChordInput(Config& config);
    void configureControllers(Config& config);
    void configureLooper(Config& config);

    void latchPedal(const Config& config, uint32_t lengthMs);
    void transposeKeys(uint32_t lengthMs);
    void chordTypes(const Config& config, uint32_t lengthMs);
    void controlChanges(uint32_t lengthMs);
    void looperPresses(uint32_t lengthMs);
    void padTestsAndPanics(const Config& config, uint32_t lengthMs);
    void ending(const Config& config, uint32_t lengthMs);
    void press(uint32_t time, const LooperControl& control);

    RandomPerformance random_;
    std::vector<PerformanceAction> actions_;
    uint32_t endTime_ = 0;
    bool latchToggledOn_ = false;
};

}  // namespace padchorus::test

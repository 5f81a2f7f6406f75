#pragma once

#include <cstdint>
#include <vector>

#include "PerformanceRun.h"
#include "RandomPerformance.h"
#include "config/Config.h"

namespace padchorus::test {

// Every feature of the core at once over a seeded RandomPerformance: chord keys under each
// latch mode with its pedal, also from a split keyboard's chord half and a second keyboard on
// the chord channel, debounce, transpose keys, chord passthrough and a mirror, chord
// expansion by control change and by chord-type pads, root detection, pad, remap and CC strum
// controllers with zones, a CC router and a converter, the looper with every control and double
// taps, pad tests, panics and saves. Every key, pad and pedal is released before the performance's
// ending (see Performance); the same seed gives the same configuration and performance.
class FeaturePerformance {
public:
    static constexpr uint8_t kPassthroughChannel = 6;
    static constexpr uint8_t kMirrorChannel = 7;
    static constexpr uint8_t kRootChannel = 8;
    // Keys below it on the split keyboard are chord keys.
    static constexpr uint8_t kSplitNote = 64;

    // The seed's performance: lengthMs of playing, then its ending.
    static Performance make(uint32_t seed, uint32_t lengthMs);

private:
    explicit FeaturePerformance(uint32_t seed) : random_(seed) {}

    void configure(Config& config);
    void perform(const Config& config, uint32_t lengthMs);

    void configureChordInput(Config& config);
    void configureControllers(Config& config);
    void configureLooper(Config& config);

    void secondChordSource(uint32_t lengthMs);
    void latchPedal(uint32_t lengthMs);
    void transposeKeys(uint32_t lengthMs);
    void chordTypes(const Config& config, uint32_t lengthMs);
    void controlChanges(uint32_t lengthMs);
    void looperPresses(uint32_t lengthMs);
    void padTestsAndPanics(const Config& config, uint32_t lengthMs);
    void configurationSaves(uint32_t lengthMs);
    void press(uint32_t time, const LooperControl& control);

    RandomPerformance random_;
    std::vector<PerformanceAction> actions_;
};

}  // namespace padchorus::test

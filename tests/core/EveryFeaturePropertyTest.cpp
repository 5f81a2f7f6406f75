#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "FeaturePerformance.h"
#include "NoteStreamChecker.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kAlwaysOnLatch = 1;

// PADCHORUS_PROPERTY_SEEDS and PADCHORUS_PROPERTY_SECONDS lengthen the run; the defaults keep
// it to a few seconds.
uint32_t setting(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    if (!text || *text == '\0') return fallback;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

struct Outcome {
    std::vector<Sent> sent;
    std::vector<std::string> sounding;
    std::vector<std::string> velocityZeroOns;
    uint32_t simulatedMs = 0;
};

void deliver(EngineState& engine, const PerformanceEvent& event) {
    const uint8_t status = event.kind == PerformanceEvent::NoteOn    ? 0x90
                           : event.kind == PerformanceEvent::NoteOff ? 0x80
                                                                     : 0xB0;
    const uint8_t bytes[3] = {static_cast<uint8_t>(status | ((event.channel - 1) & 15)),
                              event.data1, event.data2};
    engine.dispatchMessage(bytes, sizeof bytes, nullptr);
}

void act(EngineState& engine, const PerformanceAction& action) {
    if (action.kind == PerformanceAction::Panic) {
        engine.core.panic();
    } else {
        engine.core.triggerPad(action.controllerIndex, action.padIndex, 100);
    }
}

// An always-on latch keeps its chord sounding on purpose once every key is up: the chord's
// passthrough, mirror copies and root note, and a bass note held until the chord is let go.
bool latchedChordOutput(const Config& config, const std::string& sounding) {
    if (config.chordLatchMode != kAlwaysOnLatch) return false;
    std::vector<uint8_t> channels{FeaturePerformance::kPassthroughChannel,
                                  FeaturePerformance::kMirrorChannel,
                                  FeaturePerformance::kRootChannel};
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        for (int p = 0; p < controller.padCount; ++p) {
            if (isBassPad(controller.pads[p])) channels.push_back(controller.outputChannel);
        }
    }
    for (uint8_t channel : channels) {
        if (sounding.find(" ch " + std::to_string(channel) + " ") != std::string::npos) return true;
    }
    return false;
}

// Plays one seed's performance as the host does: each millisecond its input, then one tick.
Outcome play(uint32_t seed, uint32_t lengthMs) {
    auto engine = std::make_unique<EngineState>();
    RecordingMidi midi;
    midi.now = 0;
    FeaturePerformance performance(seed);
    performance.configure(engine->config);
    std::srand(seed);
    engine->applyConfiguration(midi);
    performance.perform(engine->config, lengthMs);
    const std::vector<PerformanceEvent> events = performance.events();
    const std::vector<PerformanceAction>& actions = performance.actions();
    size_t nextEvent = 0;
    size_t nextAction = 0;
    for (uint32_t t = 0; t <= performance.endTime(); ++t) {
        midi.now = t;
        for (; nextEvent < events.size() && events[nextEvent].time <= t; ++nextEvent) {
            deliver(*engine, events[nextEvent]);
        }
        for (; nextAction < actions.size() && actions[nextAction].time <= t; ++nextAction) {
            act(*engine, actions[nextAction]);
        }
        engine->tick();
    }
    NoteStreamChecker checker;
    checker.check(midi.sent);
    Outcome outcome;
    for (const std::string& sounding : checker.sounding()) {
        if (!latchedChordOutput(engine->config, sounding)) outcome.sounding.push_back(sounding);
    }
    for (const std::string& fault : checker.faults()) {
        if (fault.rfind("note-on with velocity 0", 0) == 0)
            outcome.velocityZeroOns.push_back(fault);
    }
    outcome.sent = std::move(midi.sent);
    outcome.simulatedMs = performance.endTime();
    return outcome;
}

TEST(EveryFeatureAtOnce, LeavesNothingSoundingAndNeverSendsANoteOnWithVelocityZero) {
    const uint32_t seeds = setting("PADCHORUS_PROPERTY_SEEDS", 12);
    const uint32_t lengthMs = setting("PADCHORUS_PROPERTY_SECONDS", 15) * 1000;
    const uint32_t firstSeed = setting("PADCHORUS_PROPERTY_FIRST_SEED", 1);
    uint64_t simulatedMs = 0;
    int failed = 0;
    for (uint32_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const Outcome outcome = play(seed, lengthMs);
        simulatedMs += outcome.simulatedMs;
        EXPECT_EQ(outcome.sounding, std::vector<std::string>{}) << "seed " << seed;
        EXPECT_EQ(outcome.velocityZeroOns, std::vector<std::string>{}) << "seed " << seed;
        if (!outcome.sounding.empty() || !outcome.velocityZeroOns.empty()) ++failed;
    }
    std::cout << seeds << " performances, " << simulatedMs / 1000 << " simulated seconds, "
              << failed << " with faults\n";
}

TEST(EveryFeatureAtOnce, TheSameSeedPlaysTheSamePerformance) {
    for (uint32_t seed : {3u, 17u}) {
        const Outcome first = play(seed, 8000);
        const Outcome second = play(seed, 8000);
        ASSERT_FALSE(first.sent.empty());
        EXPECT_EQ(first.sent, second.sent) << "seed " << seed;
    }
}

}  // namespace
}  // namespace padchorus::test

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "FeaturePerformance.h"
#include "PerformanceRun.h"
#include "PerformanceShrinker.h"

namespace padchorus::test {
namespace {

// PADCHORUS_PROPERTY_SEEDS, PADCHORUS_PROPERTY_SECONDS and PADCHORUS_PROPERTY_FIRST_SEED
// select a longer run; the defaults keep it to a few seconds.
uint32_t setting(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    if (!text || *text == '\0') return fallback;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// The smallest performance that still shows one of the seed's faults, as a reproducer.
std::string shrunkReproducer(const Performance& performance, const PerformanceOutcome& outcome) {
    const Performance smallest = shrinkPerformance(performance, [&](const Performance& smaller) {
        return sharesAFault(playPerformance(smaller), outcome);
    });
    return describePerformance(smallest);
}

// Every pitch a performance starts ends on the port and channel it started on (configurations
// saved while it plays included), no pitch is struck again while it sounds, no note-off is sent for
// a pitch that is silent, and no note-on has velocity 0. The first failing seed is shrunk to a
// reproducer.
TEST(EveryFeatureAtOnce, EndsEveryNoteItStartsAndKeepsEachPitchAWellFormedStream) {
    const uint32_t seeds = setting("PADCHORUS_PROPERTY_SEEDS", 12);
    const uint32_t lengthMs = setting("PADCHORUS_PROPERTY_SECONDS", 15) * 1000;
    const uint32_t firstSeed = setting("PADCHORUS_PROPERTY_FIRST_SEED", 1);
    uint64_t simulatedMs = 0;
    uint64_t noteOns = 0;
    uint64_t saves = 0;
    int failed = 0;
    for (uint32_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const Performance performance = FeaturePerformance::make(seed, lengthMs);
        const PerformanceOutcome outcome = playPerformance(performance);
        simulatedMs += outcome.simulatedMs;
        noteOns += static_cast<uint64_t>(outcome.noteOns);
        for (const PerformanceAction& action : performance.actions) {
            saves += action.kind == PerformanceAction::Save ? 1 : 0;
        }
        EXPECT_EQ(outcome.sounding, std::vector<std::string>{}) << "seed " << seed;
        EXPECT_EQ(outcome.faults, std::vector<std::string>{}) << "seed " << seed;
        if (!outcome.failed()) continue;
        if (failed++ == 0) {
            ADD_FAILURE() << "seed " << seed << " shrunk:\n"
                          << shrunkReproducer(performance, outcome);
        }
    }
    std::cout << seeds << " performances, " << simulatedMs / 1000 << " simulated seconds, "
              << noteOns << " note-ons, " << saves << " saves, " << failed << " with faults\n";
}

TEST(EveryFeatureAtOnce, TheSameSeedPlaysTheSamePerformance) {
    for (uint32_t seed : {3u, 17u}) {
        const PerformanceOutcome first = playPerformance(FeaturePerformance::make(seed, 8000));
        const PerformanceOutcome second = playPerformance(FeaturePerformance::make(seed, 8000));
        ASSERT_FALSE(first.sent.empty());
        EXPECT_EQ(first.sent, second.sent) << "seed " << seed;
    }
}

}  // namespace
}  // namespace padchorus::test

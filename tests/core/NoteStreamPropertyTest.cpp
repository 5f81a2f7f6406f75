#include <gtest/gtest.h>

#include <cstdlib>

#include "CoreFixture.h"
#include "PerformancePlayer.h"
#include "RandomPerformance.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kPads = 10;
constexpr uint8_t kMorePads = 11;
constexpr uint8_t kRemap = 12;
constexpr uint8_t kSweeps = 13;
constexpr uint8_t kSplit = 2;
constexpr uint8_t kSplitNote = 64;
constexpr uint32_t kLengthMs = 30000;
constexpr uint32_t kSeeds = 64;

// Random songs over random configurations, with chord keys also held on a split keyboard's
// chord half: every hit is heard, and what goes out is a well-formed note stream on every
// port and channel that ends in silence.
class NoteStreamProperty : public CoreTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void perform(RandomPerformance& performance) {
        performance.baseConfiguration(config);
        ControllerConfig* pads = performance.addPadController(config, kPads);
        if (pads && performance.chance(50)) performance.addBassPad(*pads);
        performance.addPadController(config, kMorePads);
        performance.addRemapController(config, kRemap);
        performance.addCcStrumController(config, kSweeps);
        performance.addSplitKeyboard(config, kSplit, kSplitNote);
        apply();
        performance.chordTrack(config, kLengthMs);
        performance.heldChordKeys(kSplit, nullptr, 48, kSplitNote - 1, kLengthMs / 2);
        for (uint8_t channel : {kPads, kMorePads, kRemap, kSplit}) {
            performance.hits(config, channel, kLengthMs);
        }
        performance.sweeps(config, kSweeps, kLengthMs);
    }
};

TEST_P(NoteStreamProperty, EveryHitSoundsAndEveryPitchAlternatesOnAndOff) {
    engine.core.seedRandom(GetParam());
    RandomPerformance performance(GetParam());
    perform(performance);
    PerformancePlayer player(engine, midi);
    player.play(performance.events(), performance.quietTime(config));

    EXPECT_GT(player.hitsExpected(), 100);
    EXPECT_EQ(midi.noteOffsWithVelocity, 0);
    EXPECT_EQ(player.lostHits(), std::vector<std::string>{});
    EXPECT_EQ(player.checker().faults(), std::vector<std::string>{});
    EXPECT_EQ(player.checker().sounding(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoteStreamProperty, ::testing::Range(1u, kSeeds + 1));

}  // namespace
}  // namespace padchorus::test

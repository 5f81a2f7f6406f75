#include <gtest/gtest.h>

#include "NoteStreamChecker.h"
#include "RandomPerformance.h"

namespace padchorus::test {
namespace {

struct StreamCase {
    const char* name;
    std::vector<Sent> sends;
    size_t faults;
    size_t sounding;
};

class NoteStreamCheckerCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(NoteStreamCheckerCases, FlagsEveryBreakOfTheOnOffAlternation) {
    NoteStreamChecker checker;
    checker.check(GetParam().sends);
    EXPECT_EQ(checker.faults().size(), GetParam().faults);
    EXPECT_EQ(checker.sounding().size(), GetParam().sounding);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, NoteStreamCheckerCases,
    ::testing::Values(
        StreamCase{"a note on then off is well formed", {on(60, 90, 2, 1), off(60, 2, 5)}, 0, 0},
        StreamCase{"a second note-on of a sounding pitch is a fault",
                   {on(60, 90, 2, 1), on(60, 90, 2, 2), off(60, 2, 5)},
                   1,
                   0},
        StreamCase{"a note-off of a silent pitch is a fault", {off(60, 2, 1)}, 1, 0},
        StreamCase{"a note-on with velocity 0 is a fault", {on(60, 0, 2, 1)}, 1, 1},
        StreamCase{"a note left on is reported as sounding", {on(60, 90, 2, 1)}, 0, 1},
        StreamCase{"the same pitch on another channel is another note",
                   {on(60, 90, 2, 1), on(60, 90, 3, 1)},
                   0,
                   2},
        StreamCase{"the same pitch on another port is another note",
                   {on(60, 90, 2, 1), on(60, 90, 2, 1, "Synth B")},
                   0,
                   2},
        StreamCase{"an empty port name is the default port",
                   {on(60, 90, 2, 1, ""), off(60, 2, 3, "PadChorus")},
                   0,
                   0},
        StreamCase{"all notes off silences its port and channel only",
                   {on(60, 90, 2, 1), on(61, 90, 3, 1), cc(123, 0, 2, 4)},
                   0,
                   1},
        StreamCase{"a pitch all notes off ended may still get its own note-off once",
                   {on(60, 90, 2, 1), cc(123, 0, 2, 4), off(60, 2, 4), off(60, 2, 5)},
                   1,
                   0}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(RandomPerformanceTest, TheSameSeedGivesTheSameConfigurationAndEvents) {
    auto build = [](uint32_t seed, Config& config) {
        RandomPerformance performance(seed);
        performance.baseConfiguration(config);
        ControllerConfig* pads = performance.addPadController(config, 10);
        if (pads) performance.addBassPad(*pads);
        performance.addRemapController(config, 11);
        performance.addCcStrumController(config, 12);
        performance.chordTrack(config, 4000);
        performance.hits(config, 10, 4000);
        performance.hits(config, 11, 4000);
        performance.sweeps(config, 12, 4000);
        return performance.events();
    };
    static Config first;
    static Config second;
    const auto a = build(7, first);
    const auto b = build(7, second);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].data1, b[i].data1);
        EXPECT_EQ(a[i].data2, b[i].data2);
    }
    EXPECT_EQ(first.controllerCount, 3);
    EXPECT_EQ(first.controllers[0].padCount, second.controllers[0].padCount);
}

TEST(RandomPerformanceTest, AKeyIsNeverStruckAgainBeforeItsNoteOff) {
    static Config config;
    RandomPerformance performance(11);
    performance.baseConfiguration(config);
    performance.addPadController(config, 10);
    performance.chordTrack(config, 20000);
    performance.hits(config, 10, 20000);
    std::map<std::pair<int, int>, bool> down;
    for (const PerformanceEvent& event : performance.events()) {
        if (event.kind == PerformanceEvent::ControlChange) continue;
        bool& isDown = down[{event.channel, event.data1}];
        EXPECT_NE(isDown, event.kind == PerformanceEvent::NoteOn)
            << "channel " << int(event.channel) << " note " << int(event.data1) << " at "
            << event.time;
        isDown = event.kind == PerformanceEvent::NoteOn;
    }
    for (const auto& [key, isDown] : down) EXPECT_FALSE(isDown);
}

}  // namespace
}  // namespace padchorus::test

#include <initializer_list>
#include <vector>

#include "ScriptedPerformance.h"

namespace padchorus::test {
namespace {

// Chord keys from more than one source (the chord keyboard, a split keyboard's chord half, a
// second device on the chord channel) and a panic while keys are down.
using ChordSources = ScriptedPerformance;

// What a PLAY_ALL pad on channel 3 sends for hits of 50 ms at velocity 100 over `chord`.
std::vector<Sent> chordHits(std::initializer_list<uint32_t> hits,
                            std::initializer_list<uint8_t> chord) {
    std::vector<Sent> sends;
    for (uint32_t hit : hits) {
        for (uint8_t note : chord) sends.push_back(on(note, 100, 3, hit));
        for (uint8_t note : chord) sends.push_back(off(note, 3, hit + 50));
    }
    return sends;
}

TEST_F(ChordSources, ExpansionNotesEndWithTheirKeyWhenASecondSourcePressedThePitch) {
    configure(R"({"chordLatchMode":0,"chordPassthroughEnabled":true,"chordExpandEnabled":true,
        "controllers":[{"inputChannel":2,"mappingMode":"KEYBOARD_MAP","splitNote":55,
        "splitLowChord":false}]})");
    const uint8_t pt = config.chordPassthroughChannel;
    const std::vector<Sent> notes = perform({{0, Input::CC, 1, 1, 27},
                                             {166, Input::On, 1, 65, 116},
                                             {1200, Input::CC, 1, 1, 122},
                                             {2219, Input::On, 2, 65, 68},
                                             {2686, Input::Off, 1, 65},
                                             {2732, Input::Off, 2, 65}},
                                            3000);
    EXPECT_EQ(notes,
              (std::vector<Sent>{on(68, 116, pt, 166), on(72, 116, pt, 166), on(65, 116, pt, 166),
                                 off(68, pt, 2732), off(72, pt, 2732), off(65, pt, 2747)}));
}

TEST_F(ChordSources, APanicInsideTheDebounceWindowKeepsTheKeysThatAreDownInTheChord) {
    configure(R"({"chordLatchMode":0,"chordDebounceMs":30,"controllers":[{"inputChannel":10,
        "outputChannel":3,"pads":[{"note":49,"action":"PLAY_ALL"}]}]})");
    const std::vector<Sent> notes = perform({{0, Input::On, 1, 60, 80},
                                             {0, Input::On, 1, 64, 80},
                                             {0, Input::On, 1, 67, 80},
                                             {10, Input::Panic},
                                             {500, Input::On, 10, 49, 100},
                                             {550, Input::Off, 10, 49},
                                             {1500, Input::On, 10, 49, 100},
                                             {1550, Input::Off, 10, 49},
                                             {3000, Input::Off, 1, 60},
                                             {3000, Input::Off, 1, 64},
                                             {3000, Input::Off, 1, 67}},
                                            3100);
    EXPECT_EQ(notes, chordHits({500, 1500}, {60, 64, 67}));
    EXPECT_TRUE(engine.chordSet.empty());
}

TEST_F(ChordSources, APanicStartsNothingAgainAndTheChordStaysWithTheKeys) {
    configure(R"({"chordLatchMode":0,"chordDebounceMs":30,"chordPassthroughEnabled":true,
        "chordPassthroughChannel":6})");
    const std::vector<Sent> notes = perform({{0, Input::On, 1, 60, 80},
                                             {40, Input::On, 1, 64, 80},
                                             {50, Input::Panic},
                                             {200, Input::Off, 1, 64},
                                             {300, Input::Off, 1, 60}},
                                            400);
    // The panic ends the sounding passthrough note with its own note-off.
    EXPECT_EQ(notes, (std::vector<Sent>{on(60, 80, 6, 30), off(60, 6, 50)}));
    EXPECT_TRUE(engine.chordSet.empty());
}

// The looper's transpose mode turns chord-channel keys into transpose keys. A key pressed as
// one and a key of another device on the same pitch pressed as a chord key each end what
// their own note-on started, in either order.
struct TransposeModeCase {
    const char* description;
    std::vector<Input> inputs;
};

class TransposeModeKeys : public ChordSources,
                          public ::testing::WithParamInterface<TransposeModeCase> {};

TEST_P(TransposeModeKeys, AChordKeyOnThePitchOfATransposeKeyLeavesTheChordWithItsOwnRelease) {
    configure(R"({"chordLatchMode":0,"chordInputDevice":"","chordPassthroughEnabled":true,
        "chordPassthroughChannel":6,"looperEnabled":true,"looperControls":[{"action":
        "TRANSPOSE_TOGGLE","channel":16,"isCC":false,"number":4}]})");
    const std::vector<Sent> notes = perform(GetParam().inputs, 700);
    EXPECT_EQ(notes, (std::vector<Sent>{on(63, 90, 6, 300), off(63, 6, 415)}));
    EXPECT_TRUE(engine.chordSet.empty());
}

INSTANTIATE_TEST_SUITE_P(EitherKeyFirst, TransposeModeKeys,
                         ::testing::Values(TransposeModeCase{"the transpose key lets go last",
                                                             {{0, Input::On, 16, 4, 100},
                                                              {40, Input::Off, 16, 4},
                                                              {100, Input::On, 1, 63, 56},
                                                              {200, Input::On, 16, 4, 100},
                                                              {240, Input::Off, 16, 4},
                                                              {300, Input::On, 1, 63, 90, "Keys B"},
                                                              {400, Input::Off, 1, 63, 0, "Keys B"},
                                                              {500, Input::Off, 1, 63}}},
                                           TransposeModeCase{
                                               "the chord key lets go last",
                                               {{0, Input::On, 16, 4, 100},
                                                {40, Input::Off, 16, 4},
                                                {100, Input::On, 1, 63, 56},
                                                {200, Input::On, 16, 4, 100},
                                                {240, Input::Off, 16, 4},
                                                {300, Input::On, 1, 63, 90, "Keys B"},
                                                {350, Input::Off, 1, 63},
                                                {400, Input::Off, 1, 63, 0, "Keys B"}}}),
                         [](const ::testing::TestParamInfo<TransposeModeCase>& info) {
                             return caseName(info.param.description);
                         });

struct SecondSource {
    const char* description;
    const char* json;
    uint8_t channel;
    const char* device;
};

class PitchHeldTwice : public ChordSources, public ::testing::WithParamInterface<SecondSource> {};

TEST_P(PitchHeldTwice, StaysInTheChordUntilTheLastSourceLetsGo) {
    configure(GetParam().json);
    const uint8_t second = GetParam().channel;
    const char* device = GetParam().device;
    const std::vector<Sent> notes = perform({{0, Input::On, 1, 57, 80},
                                             {0, Input::On, 1, 60, 80},
                                             {0, Input::On, 1, 64, 80},
                                             {500, Input::On, 10, 49, 100},
                                             {550, Input::Off, 10, 49},
                                             {1000, Input::On, second, 57, 80, device},
                                             {1200, Input::Off, second, 57, 0, device},
                                             {2000, Input::On, 10, 49, 100},
                                             {2050, Input::Off, 10, 49},
                                             {3000, Input::Off, 1, 57},
                                             {3000, Input::Off, 1, 60},
                                             {3000, Input::Off, 1, 64}},
                                            3100);
    EXPECT_EQ(notes, chordHits({500, 2000}, {57, 60, 64}));
}

INSTANTIATE_TEST_SUITE_P(
    SplitKeyboardOrSecondDevice, PitchHeldTwice,
    ::testing::Values(
        SecondSource{"the chord half of a split keyboard",
                     R"({"chordLatchMode":0,"controllers":[{"inputChannel":10,"outputChannel":3,
                     "pads":[{"note":49,"action":"PLAY_ALL"}]},{"inputChannel":2,
                     "mappingMode":"KEYBOARD_MAP","splitNote":48,"splitLowChord":false}]})",
                     2, nullptr},
        SecondSource{"a second keyboard on the chord channel",
                     R"({"chordLatchMode":0,"chordInputDevice":"","controllers":[{"inputChannel":10,
                     "outputChannel":3,"pads":[{"note":49,"action":"PLAY_ALL"}]}]})",
                     1, "Keys B"}),
    [](const ::testing::TestParamInfo<SecondSource>& info) {
        return caseName(info.param.description);
    });

}  // namespace
}  // namespace padchorus::test

#include <vector>

#include "ScriptedPerformance.h"

namespace padchorus::test {
namespace {

// Performances where every feature that starts a chord or looper note must also end it.
class NoteEndings : public ScriptedPerformance {
protected:
    static std::vector<Sent> allNotesOff(uint32_t time) {
        std::vector<Sent> sends;
        for (uint8_t channel = 1; channel <= 16; ++channel) {
            sends.push_back(cc(123, 0, channel, time));
            sends.push_back(cc(64, 0, channel, time));
        }
        return sends;
    }
};

TEST_F(NoteEndings, AKeyReleasedInsideADebounceWindowAPanicClosesStillLeavesTheChord) {
    configure(R"({"chordLatchMode":0,"chordDebounceMs":30,"rootDetectEnabled":true,
        "rootDetectChannel":4,"controllers":[{"inputChannel":10,"outputChannel":3,
        "pads":[{"note":38,"action":"PLAY_ALL"}]}]})");
    perform({{0, Input::On, 1, 60, 90},
             {500, Input::On, 1, 64, 90},
             {505, Input::Off, 1, 60},
             {510, Input::Panic},
             {1000, Input::On, 10, 38, 100},
             {1100, Input::Off, 10, 38},
             {2000, Input::Off, 1, 64}},
            3000);
    // The panic keeps the key still down, E, so the hit after it plays E alone.
    std::vector<Sent> expected{on(36, 80, 4, 30), off(36, 4, 510)};
    for (const Sent& sent : allNotesOff(510)) expected.push_back(sent);
    expected.push_back(on(64, 100, 3, 1000));
    expected.push_back(off(64, 3, 1100));
    EXPECT_EQ(take(), expected);
    EXPECT_TRUE(engine.chordSet.empty());
}

TEST_F(NoteEndings, AnExpansionRememberedUnderTheLatchDoesNotKeepALaterKeyInTheChord) {
    configure(R"({"chordLatchMode":2,"chordLatchCC":69,"chordExpandEnabled":true,
        "chordExpandCC":20,"chordPassthroughEnabled":true,"chordPassthroughChannel":6,
        "controllers":[]})");
    perform({{0, Input::CC, 5, 20, 16},
             {100, Input::CC, 1, 69, 127},
             {200, Input::On, 1, 48, 90},
             {300, Input::Off, 1, 48},
             {400, Input::CC, 1, 69, 0},
             {1000, Input::On, 1, 52, 90},
             {1100, Input::Off, 1, 52}},
            2000);
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(52, 90, 6, 200), on(55, 90, 6, 200), on(48, 90, 6, 200),
                                 off(48, 6, 600), off(52, 6, 600), off(55, 6, 600),
                                 on(56, 90, 6, 1000), on(59, 90, 6, 1000), on(52, 90, 6, 1000),
                                 off(56, 6, 1100), off(59, 6, 1100), off(52, 6, 1115)}));
}

TEST_F(NoteEndings, ChordKeysHeldWhenTheLooperTransposeModeStartsStillEndTheirNotes) {
    configure(R"({"chordLatchMode":0,"chordPassthroughEnabled":true,
        "chordPassthroughChannel":6,"looperEnabled":true,"looperControls":[{"channel":16,
        "number":4,"action":"TRANSPOSE_TOGGLE"}],"controllers":[]})");
    perform({{0, Input::On, 1, 60, 90},
             {0, Input::On, 1, 64, 90},
             {500, Input::On, 16, 4, 100},
             {550, Input::Off, 16, 4},
             {1000, Input::Off, 1, 60},
             {1000, Input::Off, 1, 64},
             {2000, Input::On, 16, 4, 100},
             {2050, Input::Off, 16, 4}},
            3000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 90, 6, 0), on(64, 90, 6, 0), off(60, 6, 1015),
                                         off(64, 6, 1015)}));
}

TEST_F(NoteEndings, ACcStrumWithItsVolumeAtZeroPlaysVelocityOneNeverANoteOnWithZero) {
    configure(R"({"controllers":[{"actionCategory":"CC_STRUM","inputChannel":2,
        "strumVolumeCC":7}]})");
    perform({{0, Input::On, 1, 64, 90},
             {100, Input::Off, 1, 64},
             {200, Input::CC, 2, 7, 0},
             {300, Input::CC, 2, 1, 69}},
            1000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 1, 3, 300), off(64, 3, 380)}));
}

TEST_F(NoteEndings, AKeyReleasedInsideADebounceWindowTakesItsLiveUpdatedExpansionAlong) {
    configure(R"({"chordLatchMode":0,"chordDebounceMs":30,"chordPassthroughEnabled":true,
        "chordPassthroughChannel":7,"chordExpandEnabled":true,"chordExpandLiveUpdate":true,
        "controllers":[{"actionCategory":"CHORD_CTRL","inputChannel":13,
        "pads":[{"note":56,"action":"CHORD_SUS2"}]}]})");
    perform({{0, Input::On, 1, 65, 66},
             {1170, Input::On, 13, 56, 82},
             {1337, Input::Off, 13, 56},
             {7494, Input::On, 1, 68, 106},
             {7495, Input::Off, 1, 65},
             {10056, Input::Off, 1, 68}},
            11000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(65, 66, 7, 30), off(65, 7, 1170), on(67, 100, 7, 1170),
                                         on(72, 100, 7, 1170), on(65, 100, 7, 1170),
                                         off(65, 7, 7525), off(67, 7, 7525), on(68, 106, 7, 7525),
                                         off(72, 7, 7525), off(68, 7, 10071)}));
}

TEST_F(NoteEndings, ALoopedChordUnderTranspositionEndsTheRootNoteItNamedWhenStopped) {
    configure(R"({"chordLatchMode":0,"rootDetectEnabled":true,"rootDetectChannel":8,
        "transposeChannel":3,"looperEnabled":true,"chordLoopMode":"INPUT",
        "looperControls":[{"channel":16,"number":0,"action":"RECORD_TOGGLE"},
        {"channel":16,"number":1,"action":"STOP"},{"channel":16,"number":2,"action":"CLEAR"}],
        "controllers":[]})");
    perform({{0, Input::On, 16, 0, 100},
             {50, Input::Off, 16, 0},
             {100, Input::On, 1, 60, 90},
             {100, Input::On, 1, 64, 90},
             {100, Input::On, 1, 67, 90},
             {600, Input::Off, 1, 60},
             {600, Input::Off, 1, 64},
             {600, Input::Off, 1, 67},
             {1100, Input::On, 16, 0, 100},
             {1150, Input::Off, 16, 0},
             {1300, Input::On, 3, 62, 90},
             {1400, Input::Off, 3, 62},
             {3000, Input::On, 16, 1, 100},
             {3050, Input::Off, 16, 1},
             {3500, Input::On, 16, 2, 100},
             {3550, Input::Off, 16, 2}},
            4500);
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 80, 8, 100), off(36, 8, 615), on(36, 80, 8, 1102),
                                         off(36, 8, 1602), on(38, 80, 8, 2102), off(38, 8, 2602)}));
}

TEST_F(NoteEndings, StoppingALoopedChordEndsTheExpansionsALiveUpdateAddedToIt) {
    configure(R"({"chordLatchMode":0,"chordPassthroughEnabled":true,
        "chordPassthroughChannel":6,"chordExpandEnabled":true,"chordExpandCC":16,
        "chordExpandLiveUpdate":true,"looperEnabled":true,"chordLoopMode":"INPUT",
        "looperControls":[{"channel":16,"number":0,"action":"RECORD_TOGGLE"},
        {"channel":16,"number":1,"action":"STOP"},{"channel":16,"number":2,"action":"CLEAR"}],
        "controllers":[]})");
    perform({{0, Input::On, 16, 0, 100},
             {50, Input::Off, 16, 0},
             {100, Input::On, 1, 57, 90},
             {2100, Input::On, 16, 0, 100},
             {2150, Input::Off, 16, 0},
             {2200, Input::Off, 1, 57},
             {4500, Input::CC, 5, 16, 16},
             {5000, Input::On, 16, 1, 100},
             {5050, Input::Off, 16, 1},
             {5500, Input::On, 16, 2, 100},
             {5550, Input::Off, 16, 2}},
            6500);
    EXPECT_EQ(take(), (std::vector<Sent>{on(57, 90, 6, 100), off(57, 6, 2215), on(57, 90, 6, 4101),
                                         off(57, 6, 4500), on(61, 90, 6, 4500), on(64, 90, 6, 4500),
                                         on(57, 90, 6, 4500), off(61, 6, 5000), off(64, 6, 5000),
                                         off(57, 6, 5000)}));
}

TEST_F(NoteEndings, AnExpressivePedalBassOverALoopedChordEndsWithTheLoopsChord) {
    configure(R"({"chordLatchMode":0,"chordInputDevice":"Keys49","looperEnabled":true,
        "chordLoopMode":"BOTH","looperControls":[{"isCC":true,"channel":16,"number":80},
        {"channel":16,"number":1,"action":"STOP"},{"isCC":true,"channel":16,"number":82,
        "action":"CLEAR"}],"controllers":[{"inputChannel":9,"outputChannel":14,
        "durationMode":"EXPRESSIVE","pads":[{"note":41,"action":"BASS_PEDAL"}]}]})");
    perform({{0, Input::CC, 16, 80, 127},
             {2996, Input::On, 1, 64, 59, "Keys49"},
             {3198, Input::Off, 1, 64, 0, "Keys49"},
             {6366, Input::CC, 16, 80, 127},
             {16621, Input::On, 9, 41, 69},
             {16671, Input::Off, 9, 41},
             {17483, Input::On, 16, 1, 100},
             {17557, Input::Off, 16, 1},
             {18183, Input::CC, 16, 82, 127}},
            19000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 69, 14, 16621, ""), off(40, 14, 16679, "")}));
}

TEST_F(NoteEndings, AChordTypeChangeInsideADebounceWindowLeavesNoMirrorCopySounding) {
    configure(R"({"chordLatchMode":0,"chordDebounceMs":60,"chordExpandEnabled":true,
        "chordExpandLiveUpdate":true,"controllers":[{"actionCategory":"CHORD_MIRROR",
        "outputChannel":4},{"inputChannel":2,"mappingMode":"KEYBOARD_MAP","splitNote":60},
        {"actionCategory":"CHORD_CTRL","pads":[{"note":62,"action":"CHORD_MAJ6"},
        {"note":58,"action":"CHORD_HALFDIM"}]}]})");
    perform({{0, Input::On, 2, 48, 80},
             {454, Input::On, 10, 62, 42},
             {590, Input::Off, 10, 62},
             {1110, Input::On, 2, 58, 111},
             {1159, Input::Off, 2, 58},
             {1190, Input::On, 10, 58, 73},
             {1281, Input::On, 10, 58, 0},
             {2513, Input::Off, 2, 48},
             {11756, Input::On, 10, 62, 59},
             {11915, Input::Off, 10, 62}},
            12500);
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(60, 80, 4, 60), off(60, 4, 454), on(64, 100, 4, 454),
                                 on(67, 100, 4, 454), on(69, 100, 4, 454), on(60, 100, 4, 454),
                                 off(60, 4, 1190), off(64, 4, 1190), off(67, 4, 1190),
                                 off(69, 4, 1190), on(63, 100, 4, 1190), on(66, 100, 4, 1190),
                                 on(70, 100, 4, 1190), on(60, 100, 4, 1190), off(63, 4, 2513),
                                 off(66, 4, 2513), off(70, 4, 2513), off(60, 4, 2528)}));
    EXPECT_TRUE(engine.chordSet.empty());
}

// Five PLAY_ALL pads on their own channels over a seven-note chord: 35 looped notes at once.
TEST_F(NoteEndings, StopAndClearEndEveryNoteOfALoopHoldingMoreThanThirtyTwo) {
    configure(R"({"chordLatchMode":0,"looperEnabled":true,"looperControls":[
        {"channel":16,"number":0,"action":"RECORD_TOGGLE"},
        {"channel":16,"number":1,"action":"STOP"},{"channel":16,"number":2,"action":"CLEAR"}],
        "controllers":[
        {"inputChannel":10,"outputChannel":3,"pads":[{"note":36,"action":"PLAY_ALL"}]},
        {"inputChannel":10,"outputChannel":4,"pads":[{"note":37,"action":"PLAY_ALL"}]},
        {"inputChannel":10,"outputChannel":5,"pads":[{"note":38,"action":"PLAY_ALL"}]},
        {"inputChannel":10,"outputChannel":6,"pads":[{"note":39,"action":"PLAY_ALL"}]},
        {"inputChannel":10,"outputChannel":7,"pads":[{"note":40,"action":"PLAY_ALL"}]}]})");
    std::vector<Input> inputs{{0, Input::On, 16, 0, 100}, {50, Input::Off, 16, 0}};
    for (uint8_t note : {60, 62, 64, 65, 67, 69, 71})
        inputs.push_back({100, Input::On, 1, note, 90});
    for (uint8_t pad = 36; pad <= 40; ++pad) inputs.push_back({200, Input::On, 10, pad, 100});
    for (uint8_t pad = 36; pad <= 40; ++pad) inputs.push_back({900, Input::Off, 10, pad});
    inputs.push_back({1000, Input::On, 16, 0, 100});
    inputs.push_back({1050, Input::Off, 16, 0});
    // The second pass of the loop is stopped while all 35 replayed notes sound.
    inputs.push_back({2400, Input::On, 16, 1, 100});
    inputs.push_back({2450, Input::Off, 16, 1});
    inputs.push_back({2500, Input::On, 16, 2, 100});
    inputs.push_back({2550, Input::Off, 16, 2});
    for (uint8_t note : {60, 62, 64, 65, 67, 69, 71}) inputs.push_back({2600, Input::Off, 1, note});
    perform(inputs, 3500);
    int replayedOns = 0;
    int offsAtStop = 0;
    for (const Sent& sent : take()) {
        if (sent.kind == Sent::NoteOn && sent.device.empty()) ++replayedOns;
        if (sent.kind == Sent::NoteOff && sent.time == 2400) ++offsAtStop;
    }
    EXPECT_EQ(replayedOns, 2 * 35);
    EXPECT_EQ(offsAtStop, 35);
}

// Performances shrunk from seeded random ones, each down to the input that still leaves a
// note sounding; every case lists the whole configuration, input and output.
struct ShrunkPerformance {
    const char* name;
    const char* json;
    std::vector<Input> inputs;
    uint32_t until;
    std::vector<Sent> sends;
};

class ShrunkNoteEndings : public NoteEndings,
                          public ::testing::WithParamInterface<ShrunkPerformance> {};

TEST_P(ShrunkNoteEndings, EndEveryNoteTheyStart) {
    configure(GetParam().json);
    perform(GetParam().inputs, GetParam().until);
    EXPECT_EQ(take(), GetParam().sends);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ShrunkNoteEndings,
    ::testing::Values(
        ShrunkPerformance{
            "a key released just before a live type change takes its new expansions along "
            "while another key's expansion keeps its own note",
            R"({"chordLatchMode":0,"chordExpandEnabled":true,"chordExpandLiveUpdate":true,
            "controllers":[{"actionCategory":"CHORD_MIRROR","outputChannel":7,
            "noteRangeMin":58,"noteRangeMax":85},{"actionCategory":"CHORD_CTRL",
            "inputChannel":13,"pads":[{"note":64,"action":"CHORD_HALFDIM"}]}]})",
            {{0, Input::On, 1, 58, 84},
             {200, Input::Off, 1, 58},
             {200, Input::On, 1, 52, 92},
             {200, Input::On, 13, 64, 49},
             {300, Input::Off, 1, 52},
             {350, Input::Off, 13, 64}},
            1000,
            {on(70, 84, 7, 0), on(64, 92, 7, 200), off(64, 7, 200), off(70, 7, 200),
             on(67, 92, 7, 200), on(70, 92, 7, 200), on(62, 92, 7, 200), on(64, 92, 7, 200),
             on(61, 84, 7, 200), on(68, 84, 7, 200), off(61, 7, 200), off(68, 7, 200),
             off(67, 7, 300), off(70, 7, 300), off(62, 7, 300), off(64, 7, 315)}},
        ShrunkPerformance{
            "a live type change inside a debounce window leaves no expansion above the seventh "
            "chord note behind",
            R"({"chordLatchMode":0,"chordDebounceMs":31,"chordExpandEnabled":true,
            "chordExpandLiveUpdate":true,"chordLoopMode":"INPUT","rootDetectEnabled":true,
            "rootDetectChannel":8,"looperEnabled":true,"looperControls":[
            {"isCC":true,"channel":16,"number":80,"action":"RECORD_TOGGLE"},
            {"isCC":true,"channel":16,"number":81,"action":"STOP"},
            {"channel":16,"number":2,"action":"CLEAR"}],"controllers":[
            {"actionCategory":"CHORD_CTRL","inputChannel":13,"pads":[
            {"note":62,"action":"CHORD_HALFDIM"},{"note":64,"action":"CHORD_DOM7"}]}]})",
            {{0, Input::CC, 16, 80, 127},    {40, Input::CC, 16, 80, 0},
             {212, Input::On, 1, 59, 61},    {212, Input::On, 1, 63, 119},
             {218, Input::On, 1, 66, 112},   {256, Input::CC, 16, 80, 127},
             {296, Input::CC, 16, 80, 0},    {424, Input::Off, 1, 59},
             {424, Input::Off, 1, 63},       {424, Input::Off, 1, 66},
             {1770, Input::On, 13, 64, 66},  {1876, Input::On, 1, 62, 44},
             {1876, Input::On, 13, 62, 125}, {1900, Input::Off, 13, 62},
             {2040, Input::Off, 13, 64},     {2300, Input::Off, 1, 62},
             {3000, Input::CC, 16, 81, 127}, {3040, Input::CC, 16, 81, 0},
             {3500, Input::On, 16, 2, 100},  {3540, Input::Off, 16, 2}},
            4500,
            {on(47, 80, 8, 249), off(47, 8, 439), on(42, 80, 8, 440), off(42, 8, 478),
             on(47, 80, 8, 478), off(47, 8, 3000)}},
        ShrunkPerformance{
            "a loop cleared while a debounce window collects a chord takes its chord note out "
            "of the window too",
            R"({"chordLatchMode":0,"chordDebounceMs":36,"chordLoopMode":"BOTH",
            "rootDetectEnabled":true,"rootDetectChannel":8,"looperEnabled":true,
            "looperControls":[{"channel":16,"number":0,"action":"RECORD_TOGGLE"},
            {"channel":16,"number":2,"action":"CLEAR"}],"controllers":[]})",
            {{0, Input::On, 16, 0, 100},
             {40, Input::Off, 16, 0},
             {100, Input::On, 1, 65, 90},
             {300, Input::Off, 1, 65},
             {500, Input::On, 16, 0, 100},
             {540, Input::Off, 16, 0},
             {1000, Input::On, 1, 66, 90},
             {1000, Input::On, 16, 2, 100},
             {1040, Input::Off, 16, 2},
             {1200, Input::Off, 1, 66}},
            2000,
            {on(41, 80, 8, 136), off(41, 8, 315), on(41, 80, 8, 502), off(41, 8, 702),
             on(41, 80, 8, 902), off(41, 8, 1000), on(42, 80, 8, 1036), off(42, 8, 1215)}},
        ShrunkPerformance{
            "a root and fifth bass hit in the millisecond the last chord key goes up waits "
            "for the chord and plays nothing once it is gone",
            R"({"chordLatchMode":0,"strumDelayMs":0,"bass":{"noteDurationMs":96},
            "controllers":[{"inputChannel":10,"outputChannel":3,"durationMode":"GATE",
            "bassPhraseTimeoutMs":458,"pads":[{"note":46,"action":"BASS_ROOT_FIFTH",
            "octave":"DOWN_1"}]}]})",
            {{0, Input::On, 1, 52, 49},
             {291, Input::Off, 1, 52},
             {291, Input::On, 10, 46, 61},
             {501, Input::Off, 10, 46}},
            2000,
            {}},
        ShrunkPerformance{
            "a looped chord transposed past the loop's transposition limit still ends when the "
            "loop stops",
            R"({"chordLatchMode":0,"chordLoopMode":"INPUT","rootDetectEnabled":true,
            "rootDetectChannel":8,"transposeChannel":4,"looperEnabled":true,
            "looperControls":[{"isCC":true,"channel":16,"number":80,"action":"RECORD_TOGGLE"},
            {"channel":16,"number":1,"action":"STOP"},{"channel":16,"number":2,"action":"CLEAR"}],
            "controllers":[]})",
            {{0, Input::CC, 16, 80, 127},
             {40, Input::CC, 16, 80, 0},
             {539, Input::On, 1, 55, 103},
             {1154, Input::CC, 16, 80, 127},
             {1194, Input::CC, 16, 80, 0},
             {1277, Input::Off, 1, 55},
             {5090, Input::On, 4, 77, 110},
             {5144, Input::Off, 4, 77},
             {6197, Input::On, 1, 51, 80},
             {6935, Input::Off, 1, 51},
             {6935, Input::On, 4, 78, 53},
             {7291, Input::Off, 4, 78},
             {9573, Input::On, 16, 1, 100},
             {9613, Input::Off, 16, 1},
             {10173, Input::On, 16, 2, 100},
             {10213, Input::Off, 16, 2}},
            11000,
            {on(43, 80, 8, 539), off(43, 8, 1292), on(43, 80, 8, 1771), off(43, 8, 5461),
             on(41, 80, 8, 5461), off(41, 8, 6197), on(39, 80, 8, 6197), off(39, 8, 6935),
             on(42, 80, 8, 6935), off(42, 8, 6950), on(43, 80, 8, 6950), off(43, 8, 9573)}}),
    [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace padchorus::test

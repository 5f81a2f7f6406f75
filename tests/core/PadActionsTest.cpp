#include "CoreFixture.h"
#include "PadRandom.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kDrums = 10;
constexpr uint8_t kOut = 3;
constexpr uint8_t kPad = 38;
constexpr uint8_t kOtherPad = 36;

// A generator seeded as the engine's was, to predict its draws.
PadRandom seeded(uint32_t seed) {
    PadRandom random;
    random.seed(seed);
    return random;
}

// The engine's generator, seeded with seed, has not been drawn from since.
void expectNoDrawSince(EngineCore& core, uint32_t seed) {
    PadRandom fresh = seeded(seed);
    EXPECT_EQ(core.padRandom().below(1 << 30), fresh.below(1 << 30)) << "a random number was drawn";
}

class PadActions : public CoreTest {
protected:
    PadActions() { drums = &addDrumController(kDrums, kOut); }

    PadConfig& addDrumPad(uint8_t note, PadAction action, uint8_t position = 1,
                          uint8_t alternate = 1) {
        PadConfig* pad = addPad(*drums, "Pad", note, action, position, alternate);
        EXPECT_NE(pad, nullptr);
        return *pad;
    }

    // Applies the configuration and holds the chord with the keys kept down.
    void play(std::initializer_list<uint8_t> chord) {
        apply();
        holdChord(chord);
        take();
    }

    // Hits a pad, releases it, and returns the notes its hit sent on the next tick.
    std::vector<int> hit(uint8_t note = kPad, uint8_t velocity = 100) {
        noteOn(kDrums, note, velocity);
        tick();
        std::vector<int> notes;
        for (const Sent& sent : take()) {
            if (sent.kind == Sent::NoteOn) notes.push_back(sent.data1);
        }
        noteOff(kDrums, note);
        tick();
        take();
        return notes;
    }

    ControllerConfig* drums = nullptr;
};

TEST_F(PadActions, APositionPadPlaysItsChordToneOnTheNextTickUntilThePadIsReleased) {
    addDrumPad(kPad, PadAction::POSITION, 2);
    play({60, 64, 67});

    noteOn(kDrums, kPad, 100);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 100, kOut, 1000)}));
    runFor(5);
    noteOff(kDrums, kPad);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(64, kOut, 1005)}));
}

struct PositionCase {
    const char* name;
    uint8_t position;
    uint8_t alternate;
    std::vector<int> expected;
};

class PositionFallback : public PadActions, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionFallback, OnATwoNoteChord) {
    addDrumPad(kPad, PadAction::POSITION, GetParam().position, GetParam().alternate);
    play({60, 64});
    EXPECT_EQ(hit(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PadActions, PositionFallback,
    ::testing::Values(PositionCase{"position in the chord", 2, 0, {64}},
                      PositionCase{"missing position falls back to the alternate", 3, 2, {64}},
                      PositionCase{"missing alternate plays the lowest note", 3, 5, {60}},
                      PositionCase{"alternate 1 plays the lowest note", 3, 1, {60}},
                      PositionCase{"alternate 0 plays nothing", 3, 0, {}},
                      PositionCase{"position 0 always takes the fallback", 0, 2, {64}},
                      PositionCase{"alternate 9 plays every note", 3, 9, {60, 64}},
                      PositionCase{"alternate 9 plays a position that exists alone", 1, 9, {60}}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(PadActions, PositionWithAlternate8PlaysARandomChordToneForAMissingPosition) {
    addDrumPad(kPad, PadAction::POSITION, 3, 8);
    play({60, 64});
    const int expected = seeded(11).below(2) == 0 ? 60 : 64;
    engine.core.seedRandom(11);
    EXPECT_EQ(hit(), (std::vector<int>{expected}));
}

TEST_F(PadActions, AllNotesFallbackAppliesTheOctaveButNeitherJumpNorApproach) {
    PadConfig& pad = addDrumPad(kPad, PadAction::POSITION, 5, 9);
    pad.octave = OctaveShift::UP_1;
    pad.approachThreshold = 64;
    pad.octaveProbability = 100;
    play({60, 64});
    engine.core.seedRandom(5);
    EXPECT_EQ(hit(kPad, 40), (std::vector<int>{72, 76}));
    expectNoDrawSince(engine.core, 5);
}

TEST_F(PadActions, PlayAllSendsTheWholeChordLowestFirst) {
    addDrumPad(kPad, PadAction::PLAY_ALL).octave = OctaveShift::DOWN_1;
    play({67, 60, 64});
    EXPECT_EQ(hit(), (std::vector<int>{48, 52, 55}));
}

struct StrumCase {
    const char* name;
    PadAction action;
    std::vector<int> order;
};

class StrumDirection : public PadActions, public ::testing::WithParamInterface<StrumCase> {};

TEST_P(StrumDirection, SendsOneChordNoteEveryStrumDelayStartingAtOnce) {
    addDrumPad(kPad, GetParam().action);
    play({60, 64, 67});
    noteOn(kDrums, kPad, 90);
    tick();
    runFor(150);
    const std::vector<int>& order = GetParam().order;
    EXPECT_EQ(take(), (std::vector<Sent>{on(order[0], 90, kOut, 1000), on(order[1], 90, kOut, 1050),
                                         on(order[2], 90, kOut, 1100)}));
}

INSTANTIATE_TEST_SUITE_P(PadActions, StrumDirection,
                         ::testing::Values(StrumCase{"downstroke starts with the highest note",
                                                     PadAction::DOWNSTROKE_ALL,
                                                     {67, 64, 60}},
                                           StrumCase{"upstroke starts with the lowest note",
                                                     PadAction::UPSTROKE_ALL,
                                                     {60, 64, 67}}),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(PadActions, APadReleasedBeforeTheNextTickStillStopsItsNoteOnTheTickAfter) {
    addDrumPad(kPad, PadAction::POSITION);
    play({60});
    noteOn(kDrums, kPad);
    noteOff(kDrums, kPad);
    runFor(2);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1001), off(60, kOut, 1002)}));
}

TEST_F(PadActions, ASecondStrumCancelsTheUnsentNotesOfTheFirst) {
    addDrumPad(kPad, PadAction::UPSTROKE_ALL);
    addDrumPad(kOtherPad, PadAction::DOWNSTROKE_ALL);
    play({60, 64, 67, 71});
    noteOn(kDrums, kPad, 100);
    tick();
    runFor(60);
    noteOn(kDrums, kOtherPad, 80);
    tick();
    runFor(300);
    // The first strum's notes still sound (the pad is held), so each pitch struck again is
    // ended just before it starts anew.
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), on(64, 100, kOut, 1050),
                                         on(71, 80, kOut, 1060), on(67, 80, kOut, 1110),
                                         off(64, kOut, 1160), on(64, 80, kOut, 1160),
                                         off(60, kOut, 1210), on(60, 80, kOut, 1210)}));
}

TEST_F(PadActions, ReleasingAStrumPadEarlyStopsEveryStrumNoteTogetherAfterTheLastIsSent) {
    addDrumPad(kPad, PadAction::UPSTROKE_ALL);
    play({60, 64, 67});
    noteOn(kDrums, kPad, 100);
    tick();
    runFor(30);
    noteOff(kDrums, kPad);
    runFor(100);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), on(64, 100, kOut, 1050),
                                         on(67, 100, kOut, 1100), off(60, kOut, 1101),
                                         off(64, kOut, 1101), off(67, kOut, 1101)}));
}

TEST_F(PadActions, StrumsUseOneRandomJumpForTheWholeChordAndIgnoreThePadOctave) {
    PadConfig& pad = addDrumPad(kPad, PadAction::UPSTROKE_ALL);
    pad.octave = OctaveShift::UP_2;
    pad.octaveProbability = 100;
    pad.approachThreshold = 127;
    play({60, 64, 67});
    PadRandom draws = seeded(21);
    draws.below(100);
    const int jump = draws.below(2) == 0 ? 24 : -24;
    engine.core.seedRandom(21);
    noteOn(kDrums, kPad, 100);
    tick();
    runFor(100);
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(60 + jump, 100, kOut, 1000), on(64 + jump, 100, kOut, 1050),
                                 on(67 + jump, 100, kOut, 1100)}));
}

TEST_F(PadActions, TheIteratorStartsOverAfterEveryChordChangeAndIsSharedByAllPads) {
    addDrumPad(kPad, PadAction::UP);
    addDrumPad(kOtherPad, PadAction::DOWN);
    play({60, 64, 67});
    EXPECT_EQ(hit(kPad), (std::vector<int>{64}));
    EXPECT_EQ(hit(kPad), (std::vector<int>{67}));
    EXPECT_EQ(hit(kPad), (std::vector<int>{60}));
    EXPECT_EQ(hit(kOtherPad), (std::vector<int>{67}));
    EXPECT_EQ(hit(kPad), (std::vector<int>{60}));

    noteOn(config.chordChannel, 70);
    EXPECT_EQ(hit(kPad), (std::vector<int>{64})) << "UP after a change: second-lowest note";
    noteOn(config.chordChannel, 72);
    EXPECT_EQ(hit(kOtherPad), (std::vector<int>{72})) << "DOWN after a change: highest note";
}

TEST_F(PadActions, RandomOnTwoNotesAlternatesStrictly) {
    addDrumPad(kPad, PadAction::RANDOM);
    play({60, 64});
    const int first = seeded(3).below(2) == 0 ? 60 : 64;
    engine.core.seedRandom(3);
    int expected = first;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(hit(), (std::vector<int>{expected})) << "hit " << i;
        expected = expected == 60 ? 64 : 60;
    }
}

TEST_F(PadActions, RandomNeverRepeatsAToneAndDrawsUntilItFindsAnother) {
    addDrumPad(kPad, PadAction::RANDOM);
    play({60, 64, 67});
    const int notes[] = {60, 64, 67};
    PadRandom draws = seeded(8);
    std::vector<int> expected;
    int last = -1;
    for (int i = 0; i < 20; ++i) {
        int index;
        do {
            index = draws.below(3);
        } while (index == last);
        last = index;
        expected.push_back(notes[index]);
    }
    engine.core.seedRandom(8);
    std::vector<int> played;
    for (int i = 0; i < 20; ++i) played.push_back(hit().at(0));
    EXPECT_EQ(played, expected);
}

TEST_F(PadActions, RandomOnOneNotePlaysItWithoutADraw) {
    addDrumPad(kPad, PadAction::RANDOM);
    play({62});
    engine.core.seedRandom(4);
    EXPECT_EQ(hit(), (std::vector<int>{62}));
    expectNoDrawSince(engine.core, 4);
}

struct VelocityCase {
    uint8_t velocity;
    int note;
};

class VelocityStrum : public PadActions, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(VelocityStrum, HarderHitsPlayLowerPositions) {
    addDrumPad(kPad, PadAction::VELOCITY_STRUM).approachThreshold = 127;
    play({48, 50, 52, 53, 55, 57, 59});
    EXPECT_EQ(hit(kPad, GetParam().velocity), (std::vector<int>{GetParam().note}));
}

INSTANTIATE_TEST_SUITE_P(PadActions, VelocityStrum,
                         ::testing::Values(VelocityCase{127, 48}, VelocityCase{109, 48},
                                           VelocityCase{108, 50}, VelocityCase{91, 50},
                                           VelocityCase{90, 52}, VelocityCase{73, 52},
                                           VelocityCase{72, 53}, VelocityCase{54, 53},
                                           VelocityCase{53, 55}, VelocityCase{36, 55},
                                           VelocityCase{35, 57}, VelocityCase{18, 57},
                                           VelocityCase{17, 59}, VelocityCase{1, 59}));

TEST_F(PadActions, VelocityStrumPlaysTheLowestNoteForAPositionAboveTheChord) {
    addDrumPad(kPad, PadAction::VELOCITY_STRUM);
    play({60, 64, 67});
    EXPECT_EQ(hit(kPad, 60), (std::vector<int>{60}));
}

struct FoldCase {
    const char* name;
    uint8_t chordNote;
    OctaveShift octave;
    int expected;
};

class Folding : public PadActions, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(Folding, KeepsThePitchClassInsideTheMidiRange) {
    addDrumPad(kPad, PadAction::POSITION).octave = GetParam().octave;
    play({GetParam().chordNote});
    EXPECT_EQ(hit(), (std::vector<int>{GetParam().expected}));
}

INSTANTIATE_TEST_SUITE_P(
    PadActions, Folding,
    ::testing::Values(FoldCase{"two octaves down from 10 stays 10", 10, OctaveShift::DOWN_2, 10},
                      FoldCase{"one octave down from 5 stays 5", 5, OctaveShift::DOWN_1, 5},
                      FoldCase{"two octaves down from 30 is 6", 30, OctaveShift::DOWN_2, 6},
                      FoldCase{"two octaves up from 120 stays 120", 120, OctaveShift::UP_2, 120},
                      FoldCase{"one octave up from 118 stays 118", 118, OctaveShift::UP_1, 118},
                      FoldCase{"one octave up from 110 is 122", 110, OctaveShift::UP_1, 122},
                      FoldCase{"no octave leaves the note", 64, OctaveShift::NONE, 64}),
    [](const auto& info) { return caseName(info.param.name); });

// The jump the draw order gives for one hit: a chance draw, then a direction draw.
int expectedJump(PadRandom& draws, int probability) {
    if (probability == 0) return 0;
    const int chance = draws.below(100);
    if (probability <= 50) {
        if (chance >= probability) return 0;
        return draws.below(2) == 0 ? 12 : -12;
    }
    const int octaves = chance < 2 * probability - 100 ? 2 : 1;
    return draws.below(2) == 0 ? 12 * octaves : -12 * octaves;
}

class OctaveJump : public PadActions, public ::testing::WithParamInterface<int> {};

TEST_P(OctaveJump, FollowsTheSeededDrawSequence) {
    const int probability = GetParam();
    addDrumPad(kPad, PadAction::POSITION).octaveProbability = static_cast<uint8_t>(probability);
    play({60});
    PadRandom draws = seeded(77);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(60 + expectedJump(draws, probability));
    engine.core.seedRandom(77);
    std::vector<int> played;
    for (int i = 0; i < 40; ++i) played.push_back(hit().at(0));
    EXPECT_EQ(played, expected);
}

INSTANTIATE_TEST_SUITE_P(PadActions, OctaveJump, ::testing::Values(0, 30, 50, 75, 100));

TEST_F(PadActions, Probability100AlwaysJumpsExactlyTwoOctaves) {
    addDrumPad(kPad, PadAction::POSITION).octaveProbability = 100;
    play({60});
    engine.core.seedRandom(2);
    bool up = false;
    bool down = false;
    for (int i = 0; i < 30; ++i) {
        const int note = hit().at(0);
        ASSERT_TRUE(note == 36 || note == 84) << note;
        up = up || note == 84;
        down = down || note == 36;
    }
    EXPECT_TRUE(up && down);
}

TEST_F(PadActions, AJumpPastTheTopIsFoldedBack) {
    addDrumPad(kPad, PadAction::POSITION).octaveProbability = 100;
    play({120});
    engine.core.seedRandom(2);
    for (int i = 0; i < 10; ++i) {
        const int note = hit().at(0);
        EXPECT_TRUE(note == 96 || note == 120) << note;
    }
}

TEST_F(PadActions, ApproachPlaysASemitoneLowerForSoftHitsOnSingleNotesOnly) {
    addDrumPad(kPad, PadAction::POSITION, 2).approachThreshold = 64;
    addDrumPad(kOtherPad, PadAction::PLAY_ALL).approachThreshold = 64;
    addDrumPad(40, PadAction::VELOCITY_STRUM).approachThreshold = 64;
    play({60, 64, 67});
    EXPECT_EQ(hit(kPad, 40), (std::vector<int>{63}));
    EXPECT_EQ(hit(kPad, 64), (std::vector<int>{64}));
    EXPECT_EQ(hit(kOtherPad, 40), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(hit(40, 40), (std::vector<int>{60})) << "position 5 falls back to the lowest note";
}

TEST_F(PadActions, ApproachNeverGoesBelowNote0) {
    addDrumPad(kPad, PadAction::POSITION).approachThreshold = 64;
    play({0});
    EXPECT_EQ(hit(kPad, 10), (std::vector<int>{0}));
}

TEST_F(PadActions, HitsBelowTheMinimumVelocityAreIgnored) {
    addDrumPad(kPad, PadAction::POSITION).minVelocity = 50;
    play({60});
    EXPECT_TRUE(hit(kPad, 49).empty());
    EXPECT_EQ(hit(kPad, 50), (std::vector<int>{60}));
}

TEST_F(PadActions, APanicPadEndsTheSoundingNoteThenSilencesEveryChannel) {
    addDrumPad(kPad, PadAction::PANIC);
    addDrumPad(kOtherPad, PadAction::POSITION);
    play({60});
    noteOn(kDrums, kOtherPad);
    tick();
    take();
    noteOn(kDrums, kPad);
    std::vector<Sent> expected{off(60, kOut, 1000)};
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        expected.push_back(cc(123, 0, channel, 1000));
        expected.push_back(cc(64, 0, channel, 1000));
    }
    EXPECT_EQ(take(), expected);
    noteOff(kDrums, kOtherPad);
    runFor(10);
    EXPECT_TRUE(take().empty()) << "the panic forgot the sounding pad note";
}

TEST_F(PadActions, APanicPadActsOnlyWithAChordWhenHitButAlwaysFromThePadTest) {
    addDrumPad(kPad, PadAction::PANIC);
    apply();
    noteOn(kDrums, kPad);
    EXPECT_TRUE(take().empty());
    engine.core.triggerPad(0, 0, 100);
    EXPECT_EQ(take().size(), 32u);
}

TEST_F(PadActions, ChordTypeActionsPlayNothingOnAPadController) {
    addDrumPad(kPad, PadAction::CHORD_MAJOR);
    addDrumPad(kOtherPad, PadAction::BASS_NONE);
    play({60, 64, 67});
    EXPECT_TRUE(hit(kPad).empty());
    EXPECT_TRUE(hit(kOtherPad).empty());
}

TEST_F(PadActions, AKeyboardSplitHoldsTheChordBelowTheSplitAndPlaysPadsAboveIt) {
    ControllerConfig& keys = addKeyboardController(2, 4);
    keys.splitNote = 60;
    keys.splitLowChord = true;
    keys.repeatOctaves = true;
    addPad(keys, "E", 4, PadAction::POSITION, 2, 1);
    apply();
    for (uint8_t note : {48, 52, 55}) noteOn(2, note);
    noteOn(2, 76, 90);
    tick();
    noteOff(2, 76);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(52, 90, 4, 1000), off(52, 4, 1000)}));
}

TEST_F(PadActions, ABassPadHandsTheHitToItsControllersBassVoice) {
    addDrumPad(kPad, PadAction::BASS_ROOT);
    play({60, 64, 67});
    noteOn(kDrums, kPad, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 90, kOut, 1000, "")}));
}

}  // namespace
}  // namespace padchorus::test

#include "ChordInputFixture.h"

namespace padchorus::test {
namespace {

TEST_F(ChordInput, PassthroughNotesFollowTheChordAndStop15msAfterTheKeyIsReleased) {
    press(60, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 90, kPassthrough, 1000)}));
    EXPECT_EQ(chord(), (std::vector<int>{60}));
    release(60);
    runFor(14);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(chord(), (std::vector<int>{60}));
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1015)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, KeysReleasedTogetherLeaveTogetherWithoutAnnouncingPassingRoots) {
    enableRootDetection();
    config.rootDetectCCEnabled = true;
    config.rootDetectCC = 20;
    apply();
    holdChord({60, 64, 67});
    take();
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(15);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(36, 2, 1015), off(60, kPassthrough, 1015),
                                 off(64, kPassthrough, 1015), off(67, kPassthrough, 1015)}));
}

TEST_F(ChordInput, AKeyPressedAgainWithin15msLeavesTheChordAndEveryOutputUntouched) {
    press(60);
    press(64);
    take();
    release(64);
    runFor(10);
    press(64);
    runFor(40);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(chord(), (std::vector<int>{60, 64}));

    release(64);
    runFor(15);
    EXPECT_EQ(take(), (std::vector<Sent>{off(64, kPassthrough, 1065)}));
}

struct InputFilterCase {
    const char* name;
    uint8_t minNote;
    uint8_t maxNote;
    int8_t octaveShift;
    uint8_t pressed;
    std::vector<int> chord;
};

class InputFilter : public ChordInput, public ::testing::WithParamInterface<InputFilterCase> {};

TEST_P(InputFilter, DecidesWhichNoteAKeyAddsAndItsReleaseRemoves) {
    config.chordInputMinNote = GetParam().minNote;
    config.chordInputMaxNote = GetParam().maxNote;
    config.chordInputOctaveShift = GetParam().octaveShift;
    apply();
    press(GetParam().pressed);
    EXPECT_EQ(chord(), GetParam().chord);
    release(GetParam().pressed);
    runFor(15);
    EXPECT_TRUE(chord().empty());
    EXPECT_TRUE(soundingNotes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ChordInput, InputFilter,
    ::testing::Values(InputFilterCase{"inside the range", 36, 96, 0, 36, {36}},
                      InputFilterCase{"below the range", 36, 96, 0, 35, {}},
                      InputFilterCase{"above the range", 36, 96, 0, 97, {}},
                      InputFilterCase{"one octave down", 0, 127, -1, 60, {48}},
                      InputFilterCase{"shifted out of the top", 0, 127, 1, 120, {}},
                      InputFilterCase{"shifted out of the bottom", 0, 127, -2, 20, {}}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(ChordInput, AChordChangeStopsSoundingGateNotesOnTheNextTick) {
    addPositionPad(DurationMode::GATE);
    apply();
    press(60);
    noteOn(kDrums, 38);
    tick();
    take();
    press(64);
    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 100, kPassthrough, 1000)}));
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPadOut, 1000)}));
}

TEST_F(ChordInput, AlwaysOnLatchKeepsTheChordUntilAKeyOutsideItStartsANewOne) {
    config.chordLatchMode = 1;
    apply();
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(100);
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
    take();

    press(64);
    release(64);
    runFor(100);
    EXPECT_TRUE(take().empty()) << "a key of the kept chord pressed first changes nothing";
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));

    press(62, 80);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(60, kPassthrough, 1200), off(64, kPassthrough, 1200),
                                 off(67, kPassthrough, 1200), on(62, 80, kPassthrough, 1200)}));
    EXPECT_EQ(chord(), (std::vector<int>{62}));
}

TEST_F(ChordInput, AMirroredToneDroppedFromALatchedChordIsStillStoppedWithTheChord) {
    config.chordLatchMode = 1;
    config.chordPassthroughEnabled = false;
    addMirror(48, 71);
    apply();
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(20);
    press(64);
    press(69);
    EXPECT_EQ(chord(), (std::vector<int>{64, 69})) << "60 and 67 left the chord";
    release(64);
    release(69);
    runFor(20);
    press(62);
    EXPECT_EQ(soundingNotes(), (std::vector<std::string>{"6:50@PadChorus"}));
}

TEST_F(ChordInput, AMomentaryPedalLiftedFor150msKeepsTheLatch) {
    config.chordLatchMode = 2;
    addPositionPad();
    apply();
    pedal(127);
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(20);
    noteOn(kDrums, 38);
    tick();
    take();
    pedal(0);
    runFor(150);
    pedal(127);
    runFor(300);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
}

TEST_F(ChordInput, AMomentaryPedalLiftedFor250msClearsTheChordAndStopsEverySoundingNote) {
    config.chordLatchMode = 2;
    addPositionPad();
    apply();
    pedal(127);
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(20);
    noteOn(kDrums, 38);
    tick();
    take();
    pedal(0);
    runFor(199);
    EXPECT_TRUE(take().empty());
    runFor(51);
    pedal(127);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1220), off(64, kPassthrough, 1220),
                                         off(67, kPassthrough, 1220), off(60, kPadOut, 1220)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, ALatchLetGoWhileANewChordIsCollectedLeavesNoChordBehind) {
    config.chordLatchMode = 2;
    config.chordDebounceMs = 40;
    apply();
    pedal(127);
    press(60);
    release(60);
    pedal(0);
    runFor(190);
    press(64);
    release(64);
    runFor(100);
    EXPECT_TRUE(chord().empty());
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(ChordInput, ATogglePedalOnlyTogglesOnAPressAndValuesBetween20And63ChangeNothing) {
    config.chordLatchMode = 3;
    apply();
    pedal(100);
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) release(note);
    pedal(30);
    pedal(100);
    runFor(50);
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67})) << "30 was no release, so 100 no press";
    pedal(0);
    runFor(50);
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
    take();

    pedal(100);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1100), off(64, kPassthrough, 1100),
                                         off(67, kPassthrough, 1100)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, ATogglePedalMessageWhileUnlatchedClearsTheHeldChord) {
    config.chordLatchMode = 3;
    apply();
    holdChord({60, 64});
    take();
    pedal(0);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(60, kPassthrough, 1000), off(64, kPassthrough, 1000)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, DebounceChangesTheChordOnce40msAfterTheLastOfThreeNotes) {
    config.chordDebounceMs = 40;
    enableRootDetection();
    apply();
    press(60);
    runFor(10);
    press(64);
    runFor(10);
    press(67);
    runFor(39);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(chord().empty());
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 80, 2, 1060), on(60, 100, kPassthrough, 1060),
                                         on(64, 100, kPassthrough, 1060),
                                         on(67, 100, kPassthrough, 1060)}));
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
}

TEST_F(ChordInput, ANoteReleasedInsideTheDebounceWindowNeverEntersTheChordNorSounds) {
    config.chordDebounceMs = 40;
    apply();
    press(60);
    press(64);
    runFor(10);
    release(64);
    runFor(40);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kPassthrough, 1050)}));
    EXPECT_EQ(chord(), (std::vector<int>{60}));
}

TEST_F(ChordInput, ADebouncedChangeOfOneNoteKeepsTheKeysStillHeld) {
    config.chordDebounceMs = 40;
    apply();
    press(60);
    press(64);
    press(67);
    runFor(40);
    take();
    release(67);
    runFor(5);
    press(69);
    runFor(40);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(67, kPassthrough, 1046), on(69, 100, kPassthrough, 1085)}));
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 69}));
}

TEST_F(ChordInput, AKeyBouncingWhileTheDebounceWindowIsOpenStaysInTheChord) {
    config.chordDebounceMs = 40;
    apply();
    press(60);
    press(64);
    runFor(40);
    release(64);
    runFor(5);
    press(67);
    runFor(5);
    press(64);
    runFor(60);
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(soundingNotes(),
              (std::vector<std::string>{"4:60@PadChorus", "4:64@PadChorus", "4:67@PadChorus"}));
}

// A minor after C major shares C and E with it: every tone of the new chord must arrive,
// whichever order the keys come in.
TEST_F(ChordInput, ALatchedChordChangeInsideTheDebounceWindowKeepsTheSharedTones) {
    config.chordLatchMode = 1;
    config.chordDebounceMs = 40;
    enableRootDetection();
    ControllerConfig& bass = addDrumController(kDrums, 5, DurationMode::EXPRESSIVE);
    addPad(bass, "Bass", 36, PadAction::BASS_ROOT, 0, 0);
    apply();
    holdChord({60, 64, 67});
    noteOn(kDrums, 36, 100);
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(100);
    take();

    press(57);
    runFor(10);
    press(60);
    runFor(10);
    press(64);
    runFor(40);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(60, kPassthrough, 1160), off(64, kPassthrough, 1160),
                                 off(67, kPassthrough, 1160), off(48, 5, 1160, ""),
                                 on(45, 64, 5, 1160, ""), off(36, 2, 1160), on(45, 80, 2, 1160),
                                 on(57, 100, kPassthrough, 1160), on(60, 100, kPassthrough, 1160),
                                 on(64, 100, kPassthrough, 1160)}));
    EXPECT_EQ(chord(), (std::vector<int>{57, 60, 64}));
}

}  // namespace
}  // namespace padchorus::test

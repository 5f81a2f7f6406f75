#include "ChordInputFixture.h"

namespace padchorus::test {
namespace {

TEST_F(ChordInput, TransposeKeysMoveTheLowestChordNoteOntoTheLowestKeyHeld) {
    config.transposeChannel = kTranspose;
    enableRootDetection();
    apply();
    press(60, 90);
    press(64, 80);
    press(67, 70);
    take();

    noteOn(kTranspose, 62);
    EXPECT_EQ(chord(), (std::vector<int>{62, 66, 69}));
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(60, kPassthrough, 1000), off(64, kPassthrough, 1000),
                                 off(67, kPassthrough, 1000), on(62, 90, kPassthrough, 1000),
                                 on(66, 80, kPassthrough, 1000), on(69, 70, kPassthrough, 1000)}))
        << "passthrough velocities carried over; the root note is left alone";
    EXPECT_EQ(engine.looper.transposeOffset(), 2);

    noteOn(kTranspose, 57);
    EXPECT_EQ(chord(), (std::vector<int>{57, 61, 64}));
    EXPECT_EQ(engine.looper.transposeOffset(), -3);
    noteOff(kTranspose, 57);
    EXPECT_EQ(chord(), (std::vector<int>{62, 66, 69})) << "back to the key still held";
    noteOff(kTranspose, 62);
    EXPECT_EQ(chord(), (std::vector<int>{62, 66, 69})) << "no key held: the chord stays";
    EXPECT_EQ(engine.looper.transposeOffset(), 2);
}

TEST_F(ChordInput, AChordTransposedDuringItsReleaseStillLeavesWithItsKeys) {
    config.transposeChannel = kTranspose;
    apply();
    press(60);
    press(64);
    release(60);
    release(64);
    runFor(5);
    noteOn(kTranspose, 62);
    noteOff(kTranspose, 62);
    runFor(10);
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(60, 100, kPassthrough, 1000), on(64, 100, kPassthrough, 1000),
                                 off(60, kPassthrough, 1005), off(64, kPassthrough, 1005),
                                 on(62, 100, kPassthrough, 1005), on(66, 100, kPassthrough, 1005),
                                 off(62, kPassthrough, 1015), off(66, kPassthrough, 1015)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, AChordTransposedWhileTheDebounceWindowCollectsStopsWhatItMoved) {
    config.transposeChannel = kTranspose;
    config.chordDebounceMs = 40;
    apply();
    press(60);
    runFor(40);
    press(64);
    release(64);
    release(60);
    noteOn(kTranspose, 62);
    noteOff(kTranspose, 62);
    runFor(40);
    EXPECT_TRUE(chord().empty());
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(ChordInput, TransposingStopsSoundingPadNotesAndClampsTheLooperOffset) {
    config.transposeChannel = kTranspose;
    addPositionPad();
    apply();
    press(100);
    noteOn(kDrums, 38);
    tick();
    take();
    noteOn(kTranspose, 30);
    EXPECT_EQ(chord(), (std::vector<int>{30}));
    EXPECT_EQ(engine.looper.transposeOffset(), -48);
    tick();
    EXPECT_EQ(take().back(), off(100, kPadOut, 1000));
}

TEST_F(ChordInput, ReleasingTheKeysOfAChordTransposedWhileHeldClearsItAndItsOutputs) {
    config.transposeChannel = kTranspose;
    enableRootDetection();
    addMirror(48, 71);
    apply();
    holdChord({60, 64, 67});
    noteOn(kTranspose, 62);
    noteOff(kTranspose, 62);
    for (uint8_t note : {60, 64, 67}) release(note);
    runFor(20);
    EXPECT_TRUE(chord().empty());
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(ChordInput, TheRootNoteStopsWithAChordTransposedWhileHeld) {
    config.transposeChannel = kTranspose;
    config.chordPassthroughEnabled = false;
    enableRootDetection();
    apply();
    press(60);
    noteOn(kTranspose, 62);
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 80, 2, 1000)})) << "transposing keeps the root";
    release(60);
    EXPECT_EQ(take(), (std::vector<Sent>{off(36, 2, 1000)}));
}

struct MirrorCase {
    const char* name;
    uint8_t rangeMin;
    uint8_t rangeMax;
    uint8_t chordNote;
    int mirrored;  // -1: nothing sent
};

class Mirror : public ChordInput, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(Mirror, PlacesTheToneInTheOctaveAroundTheMiddleOfTheRangeOrDropsIt) {
    config.chordPassthroughEnabled = false;
    addMirror(GetParam().rangeMin, GetParam().rangeMax);
    apply();
    press(GetParam().chordNote, 90);
    release(GetParam().chordNote);
    runFor(15);
    std::vector<Sent> expected;
    if (GetParam().mirrored >= 0) {
        const uint8_t mirrored = static_cast<uint8_t>(GetParam().mirrored);
        expected = {on(mirrored, 90, 6, 1000), off(mirrored, 6, 1015)};
    }
    EXPECT_EQ(take(), expected);
}

INSTANTIATE_TEST_SUITE_P(ChordInput, Mirror,
                         ::testing::Values(MirrorCase{"E4 in 48 to 71", 48, 71, 64, 52},
                                           MirrorCase{"E5 in 48 to 71", 48, 71, 76, 52},
                                           MirrorCase{"C4 in 50 to 55 falls outside", 50, 55, 60,
                                                      -1},
                                           MirrorCase{"D4 in 50 to 55", 50, 55, 62, 50}),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(ChordInput, SustainOnTheChordChannelIsCopiedToTheChosenChannels) {
    config.sustainPassthroughEnabled = true;
    config.sustainPassthroughChannels = 0b1000000000000101;
    apply();
    controlChange(kChord, 64, 127);
    EXPECT_EQ(take(), (std::vector<Sent>{cc(64, 127, 1, 1000, "PadChorus"),
                                         cc(64, 127, 3, 1000, "PadChorus"),
                                         cc(64, 127, 16, 1000, "PadChorus")}));
    controlChange(2, 64, 127);
    controlChange(kChord, 65, 127);
    EXPECT_TRUE(take().empty());
}

TEST_F(ChordInput, ExpansionNotesLeaveAtOnceWhenTheirKeyGoesUp) {
    config.chordExpandEnabled = true;
    apply();
    engine.core.selectChordType(2);  // Major
    press(60);
    EXPECT_EQ(chord(), (std::vector<int>{60, 64, 67}));
    take();
    release(60);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(64, kPassthrough, 1000), off(67, kPassthrough, 1000)}));
    EXPECT_EQ(chord(), (std::vector<int>{60}));
    runFor(15);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1015)}));
}

TEST_F(ChordInput, AReplayedChordNoteSoundsAtOnceAndJoinsTheChordOnTheNextTick) {
    engine.core.replayChordOn(60, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 90, kPassthrough, 1000)}));
    EXPECT_TRUE(chord().empty());
    tick();
    EXPECT_EQ(chord(), (std::vector<int>{60}));
    engine.core.replayChordOff(60);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1000)}));
    EXPECT_TRUE(chord().empty());
}

TEST_F(ChordInput, ALatchedReplayKeepsItsChordUntilTheNextReplayedChordStarts) {
    config.chordLatchMode = 1;
    apply();
    engine.core.replayChordOn(60, 90);
    engine.core.replayChordOn(64, 90);
    tick();
    engine.core.replayChordOff(60);
    engine.core.replayChordOff(64);
    tick();
    EXPECT_EQ(chord(), (std::vector<int>{60, 64}));
    take();
    engine.core.replayChordOn(62, 70);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kPassthrough, 1000), off(64, kPassthrough, 1000),
                                         on(62, 70, kPassthrough, 1000)}));
    tick();
    EXPECT_EQ(chord(), (std::vector<int>{62}));
}

}  // namespace
}  // namespace padchorus::test

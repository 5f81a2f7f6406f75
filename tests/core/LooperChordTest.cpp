#include "LooperFixture.h"

namespace padchorus::test {
namespace {

// The drum kit gets a pad that plays the lowest chord tone; the chord latch is off.
class LooperChords : public LooperTest {
protected:
    static constexpr uint8_t kRootPad = 40;

    void useChordLooper(ChordLoopMode mode) {
        config.chordLatchMode = 0;
        config.chordLoopMode = mode;
        useLooper();
        addPad(config.controllers[0], "Root", kRootPad, PadAction::POSITION, 1, 1);
        apply();
    }

    void chordDown(std::initializer_list<uint8_t> notes) {
        for (uint8_t note : notes) noteOn(config.chordChannel, note, 100);
        tick();
    }
    void chordUp(std::initializer_list<uint8_t> notes) {
        for (uint8_t note : notes) noteOff(config.chordChannel, note);
        tick();
    }
    // Hits the root pad now and releases it 50 ms later.
    void hitRootPadAt(uint32_t time) {
        runTo(time);
        hit(kRootPad, 100);
        runTo(time + 50);
        release(kRootPad);
    }

    // A two-chord progression, C major then F major, one 1000 ms bar each; the loop of
    // 2000 ms starts at 3200.
    void recordProgression() {
        runTo(1100);
        press(LooperAction::RECORD_TOGGLE);
        runTo(1200);
        chordDown({60, 64, 67});
        runTo(2200);
        chordUp({60, 64, 67});
        chordDown({65, 69, 72});
        runTo(3100);
        chordUp({65, 69, 72});
        runTo(3200);
        press(LooperAction::RECORD_TOGGLE);
        take();
    }
};

TEST_F(LooperChords, InputModeReplaysChordChangesThatLivePadsFollow) {
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    EXPECT_EQ(looper().eventCount(), 12) << "chord events, not notes";
    hitRootPadAt(3500);
    hitRootPadAt(4500);
    hitRootPadAt(5150);  // between the loop's last chord-off and its restart: no chord
    hitRootPadAt(5500);
    EXPECT_EQ(take(),
              (std::vector<Sent>{live(60, 100, 3500), liveOff(60, 3550), live(65, 100, 4500),
                                 liveOff(65, 4550), live(60, 100, 5500), liveOff(60, 5550)}));
    EXPECT_EQ(looper().eventCount(), 12) << "live pads are not recorded while looping";
}

TEST_F(LooperChords, TransposeModeMovesTheReplayedChords) {
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    press(LooperAction::TRANSPOSE_TOGGLE);
    runTo(3300);
    noteOn(config.chordChannel, 62);  // a key on the chord channel now transposes: C to D
    noteOff(config.chordChannel, 62);
    EXPECT_EQ(looper().transposeOffset(), 2);
    hitRootPadAt(3500);
    hitRootPadAt(4500);  // F moved to G
    hitRootPadAt(5500);  // the next pass starts on D again
    runTo(7150);
    press(LooperAction::TRANSPOSE_TOGGLE);
    EXPECT_EQ(looper().transposeOffset(), 0);
    hitRootPadAt(7500);  // back to C
    EXPECT_EQ(take(),
              (std::vector<Sent>{live(62, 100, 3500), liveOff(62, 3550), live(67, 100, 4500),
                                 liveOff(67, 4550), live(62, 100, 5500), liveOff(62, 5550),
                                 live(60, 100, 7500), liveOff(60, 7550)}));
}

TEST_F(LooperChords, TurningTransposeModeOffBringsTheLoopedChordBackAtOnce) {
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    press(LooperAction::TRANSPOSE_TOGGLE);
    runTo(3300);
    noteOn(config.chordChannel, 62);
    noteOff(config.chordChannel, 62);
    runTo(3400);
    press(LooperAction::TRANSPOSE_TOGGLE);
    hitRootPadAt(3500);  // C again, not D
    hitRootPadAt(4500);  // the loop's own chord change to F finds its notes
    EXPECT_EQ(take(), (std::vector<Sent>{live(60, 100, 3500), liveOff(60, 3550),
                                         live(65, 100, 4500), liveOff(65, 4550)}));
}

TEST_F(LooperChords, OutputModeLoopsTheChordPassthroughNotesAndLeavesTheChordAlone) {
    config.chordPassthroughEnabled = true;
    config.chordPassthroughChannel = 5;
    useChordLooper(ChordLoopMode::OUTPUT);
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    runTo(1200);
    chordDown({60, 64});
    runTo(2100);
    chordUp({60, 64});
    runTo(2200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, 5, 1200), on(64, 100, 5, 1200),
                                         off(60, 5, 2115), off(64, 5, 2115)}));
    press(LooperAction::RECORD_TOGGLE);
    hitRootPadAt(2500);  // the chord was released; the loop does not hold it
    runTo(3200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, 5, 2201, ""), on(64, 100, 5, 2201, ""),
                                         off(60, 5, 3116, ""), off(64, 5, 3116, "")}));
}

TEST_F(LooperChords, BothModeRecordsChordChangesButNotChordOutputs) {
    config.chordPassthroughEnabled = true;
    useChordLooper(ChordLoopMode::BOTH);
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    runTo(1200);
    chordDown({60});
    runTo(1300);
    chordUp({60});
    runTo(1400);
    EXPECT_EQ(looper().eventCount(), 2) << "a chord-on and a chord-off";
}

TEST_F(LooperChords, OverdubInInputModeRecordsLivePadsButNotTheReplayedChordOutputs) {
    config.chordPassthroughEnabled = true;
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    press(LooperAction::RECORD_TOGGLE);
    runTo(5200);
    EXPECT_EQ(looper().eventCount(), 12);
    hitRootPadAt(5500);
    EXPECT_EQ(looper().eventCount(), 14) << "the live pad's note-on and note-off";
}

TEST_F(LooperChords, StopTakesBackTheReplayedChordAndRestartBringsItBack) {
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    runTo(3500);
    press(LooperAction::STOP);
    hitRootPadAt(3600);
    EXPECT_TRUE(take().empty()) << "no chord is left for the pad";
    runTo(4000);
    press(LooperAction::STOP);
    hitRootPadAt(4100);
    EXPECT_EQ(take(), (std::vector<Sent>{live(60, 100, 4100), liveOff(60, 4150)}));
}

TEST_F(LooperChords, StopAndPanicLeaveNothingTheLooperStartedSounding) {
    config.chordPassthroughEnabled = true;
    useChordLooper(ChordLoopMode::INPUT);
    recordProgression();
    press(LooperAction::TRANSPOSE_TOGGLE);
    runTo(4400);
    noteOn(config.chordChannel, 67);  // the looped F moves to G
    noteOff(config.chordChannel, 67);
    runTo(4600);
    press(LooperAction::STOP);
    engine.core.panic();
    EXPECT_TRUE(soundingNotes().empty());
}

}  // namespace
}  // namespace padchorus::test

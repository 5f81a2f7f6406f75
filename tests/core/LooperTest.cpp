#include "LooperFixture.h"

namespace padchorus::test {
namespace {

std::vector<Sent> allNotesOffAndSustainOff(uint32_t time) {
    std::vector<Sent> sends;
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        sends.push_back(cc(123, 0, channel, time));
        sends.push_back(cc(64, 0, channel, time));
    }
    return sends;
}

TEST_F(LooperTest, TwoBarTakeLoopsForSeveralPassesAndStopsWithoutHangingNotes) {
    useLooper();
    // Two bars at 120 bpm: kick, snare, kick, snare on the beats, each held 100 ms.
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::ARMED);
    const struct {
        uint8_t pad;
        uint8_t velocity;
    } beats[] = {{kKick, 100}, {kSnare, 90}, {kKick, 100}, {kSnare, 90}};
    std::vector<Sent> played;
    for (int beat = 0; beat < 4; ++beat) {
        const uint32_t at = 1200 + 1000 * beat;
        runTo(at);
        hit(beats[beat].pad, beats[beat].velocity);
        runTo(at + 100);
        release(beats[beat].pad);
        played.push_back(live(beats[beat].pad, beats[beat].velocity, at));
        played.push_back(liveOff(beats[beat].pad, at + 100));
    }
    EXPECT_EQ(take(), played);
    EXPECT_EQ(looper().state(), LooperState::RECORDING);

    runTo(5200);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    EXPECT_EQ(looper().loopLength(), 4000u);
    runTo(5200 + 3 * 4000);
    std::vector<Sent> replayed;
    for (uint32_t pass = 0; pass < 3; ++pass) {
        for (int beat = 0; beat < 4; ++beat) {
            const uint32_t at = 5201 + 4000 * pass + 1000 * beat;
            replayed.push_back(replay(beats[beat].pad, beats[beat].velocity, at));
            replayed.push_back(replayOff(beats[beat].pad, at + 100));
        }
    }
    EXPECT_EQ(take(), replayed);

    runTo(17250);
    press(LooperAction::STOP);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 17201), replayOff(kKick, 17250)}));
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    runTo(18000);
    EXPECT_TRUE(take().empty());

    press(LooperAction::STOP);
    runTo(18050);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 18001)}));
    engine.core.panic();
    std::vector<Sent> panicSends = {replayOff(kKick, 18050)};
    const std::vector<Sent> burst = allNotesOffAndSustainOff(18050);
    panicSends.insert(panicSends.end(), burst.begin(), burst.end());
    EXPECT_EQ(take(), panicSends);
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(LooperTest, OverdubIsHeardFromTheNextPassAndUndoReturnsToTheTake) {
    useLooper();
    recordKickLoop(1000);
    runTo(3500);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::OVERDUBBING);
    runTo(3600);
    hit(kSnare, 90);
    runTo(3700);
    release(kSnare);
    runTo(3800);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    runTo(5000);
    // The snare is not echoed in the pass it was played in.
    EXPECT_EQ(take(), (std::vector<Sent>{
                          replay(kKick, 100, 2201),
                          replayOff(kKick, 2301),
                          replay(kKick, 100, 3201),
                          replayOff(kKick, 3301),
                          live(kSnare, 90, 3600),
                          liveOff(kSnare, 3700),
                          replay(kKick, 100, 4201),
                          replayOff(kKick, 4301),
                          replay(kSnare, 90, 4601),
                          replayOff(kSnare, 4701),
                      }));

    press(LooperAction::UNDO);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    runTo(6000);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 5201), replayOff(kKick, 5301)}));

    // Nothing is left to undo: a second UNDO clears the loop.
    press(LooperAction::UNDO);
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    runTo(8000);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(LooperTest, OverdubPlayedRightOnTheWrapWaitsAWholeLoop) {
    useLooper();
    recordKickLoop(1000);
    runTo(3100);
    press(LooperAction::RECORD_TOGGLE);
    runTo(3199);
    take();
    midi.now = 3200;  // the hit reaches the tick that also wraps the loop
    hit(kSnare, 90);
    runTo(3300);
    release(kSnare);
    press(LooperAction::RECORD_TOGGLE);
    runTo(4400);
    EXPECT_EQ(take(), (std::vector<Sent>{
                          live(kSnare, 90, 3200),
                          replay(kKick, 100, 3201),
                          liveOff(kSnare, 3300),
                          replayOff(kKick, 3301),
                          replay(kKick, 100, 4201),
                          replay(kSnare, 90, 4201),
                          replayOff(kKick, 4301),
                          replayOff(kSnare, 4301),
                      }));
}

TEST_F(LooperTest, OverdubStoppedBeforeItsReplayPlaysInTheFirstPassAfterTheRestart) {
    useLooper();
    recordKickLoop(1000);
    runTo(3500);
    press(LooperAction::RECORD_TOGGLE);
    runTo(3600);
    hit(kSnare, 90);
    press(LooperAction::STOP);
    release(kSnare);
    runTo(4000);
    press(LooperAction::STOP);
    take();
    runTo(4999);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 4001), replayOff(kKick, 4101),
                                         replay(kSnare, 90, 4401)}));
}

TEST_F(LooperTest, UndoWhileOverdubbingDropsTheOverdubAndKeepsLooping) {
    useLooper();
    recordKickLoop(1000);
    runTo(3500);
    press(LooperAction::RECORD_TOGGLE);
    runTo(3600);
    hit(kSnare, 90);
    runTo(3700);
    release(kSnare);
    press(LooperAction::UNDO);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    EXPECT_EQ(looper().eventCount(), 2);
    take();
    runTo(5000);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 4201), replayOff(kKick, 4301)}));
}

struct ShortTakeCase {
    const char* name;
    uint32_t closeAfterMs;
    LooperState expected;

    friend std::ostream& operator<<(std::ostream& out, const ShortTakeCase& c) {
        return out << c.name;
    }
};

class ShortTakes : public LooperTest, public ::testing::WithParamInterface<ShortTakeCase> {};

TEST_P(ShortTakes, AreDiscardedBelowTenMilliseconds) {
    const ShortTakeCase& c = GetParam();
    useLooper();
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    runTo(1200);
    hit(kKick, 100);
    runTo(1200 + c.closeAfterMs);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), c.expected);
    release(kKick);
    take();
    runTo(1300);
    const bool replayed = !take().empty();
    EXPECT_EQ(replayed, c.expected == LooperState::LOOPING);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortTakes,
                         ::testing::Values(ShortTakeCase{"closed at once", 0, LooperState::IDLE},
                                           ShortTakeCase{"closed after 9 ms", 9, LooperState::IDLE},
                                           ShortTakeCase{"closed after 10 ms", 10,
                                                         LooperState::LOOPING}),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(LooperTest, RecordToggleWhileArmedDisarmsWithoutRecording) {
    useLooper();
    press(LooperAction::RECORD_TOGGLE);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    hit(kKick, 100);
    EXPECT_EQ(looper().eventCount(), 0);
}

TEST_F(LooperTest, StopWhileRecordingDiscardsTheTake) {
    useLooper();
    press(LooperAction::RECORD_TOGGLE);
    runTo(1200);
    hit(kKick, 100);
    runTo(1500);
    press(LooperAction::STOP);
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    EXPECT_EQ(looper().eventCount(), 0);
    EXPECT_EQ(looper().loopLength(), 0u);
}

TEST_F(LooperTest, ClearStopsTheSoundingReplayAndForgetsTheLoop) {
    useLooper();
    recordKickLoop(1000);
    runTo(2250);
    press(LooperAction::CLEAR);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 2201), replayOff(kKick, 2250)}));
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    runTo(4000);
    EXPECT_TRUE(take().empty());
}

TEST_F(LooperTest, RecordingAgainAfterStopStartsAFreshTake) {
    useLooper();
    recordKickLoop(1000);
    press(LooperAction::STOP);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::ARMED);
    EXPECT_EQ(looper().eventCount(), 0);
    EXPECT_EQ(looper().loopLength(), 0u);
}

// The wrap stops what is still sounding before the next pass starts in the same tick.
TEST_F(LooperTest, TickLateAtTheWrapPlaysTheNextPassAfterTheWrapsNoteOffs) {
    useLooper();
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    runTo(1200);
    hit(kKick, 100);
    runTo(1300);
    release(kKick);
    runTo(3000);
    hit(kSnare, 80);  // still held when the loop closes: its release is not recorded
    runTo(3200);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().loopLength(), 2000u);
    runTo(3250);
    release(kSnare);
    runTo(5199);
    take();
    midi.now = 5201;  // the tick of 5200 is missed
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{replayOff(kSnare, 5201), replay(kKick, 100, 5201)}));
    runTo(5301);
    EXPECT_EQ(take(), (std::vector<Sent>{replayOff(kKick, 5301)}));
}

TEST_F(LooperTest, ClockStallOfSeveralPassesPlaysEachPassInOrder) {
    useLooper();
    recordKickLoop(100);  // the kick's release falls outside the 100 ms loop
    take();
    midi.now = 1300 + 250;
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 1550), replayOff(kKick, 1550),
                                         replay(kKick, 100, 1550), replayOff(kKick, 1550),
                                         replay(kKick, 100, 1550)}));
}

TEST_F(LooperTest, LoopKeepsItsTimingAcrossTheWrapOfTheMillisecondClock) {
    useLooper();
    midi.now = 0xFFFFFFFFu - 1500;
    const uint32_t start = midi.now;
    press(LooperAction::RECORD_TOGGLE);
    runFor(100);
    hit(kKick, 100);
    runFor(100);
    release(kKick);
    runFor(900);
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().loopLength(), 1000u);
    take();
    runFor(2000);
    const uint32_t loopStart = start + 1100;
    EXPECT_EQ(take(),
              (std::vector<Sent>{
                  replay(kKick, 100, loopStart + 1), replayOff(kKick, loopStart + 101),
                  replay(kKick, 100, loopStart + 1001), replayOff(kKick, loopStart + 1101)}));
}

// After a STOP the loop restarts from its beginning; an overdub lands where it is heard.
TEST_F(LooperTest, OverdubAfterARestartIsPlacedAgainstTheRestartedLoop) {
    useLooper();
    recordKickLoop(1000);
    runTo(2650);
    press(LooperAction::STOP);
    runTo(3333);
    press(LooperAction::STOP);
    press(LooperAction::RECORD_TOGGLE);
    runTo(3633);
    hit(kSnare, 90);
    runTo(3733);
    release(kSnare);
    press(LooperAction::RECORD_TOGGLE);
    take();
    runTo(5332);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 4334), replayOff(kKick, 4434),
                                         replay(kSnare, 90, 4634), replayOff(kSnare, 4734)}));
}

TEST_F(LooperTest, PanicPedalLeavesAStoppedLoopStopped) {
    useLooper();
    recordKickLoop(1000);
    press(LooperAction::STOP);
    press(LooperAction::PANIC);
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    take();
    runTo(4000);
    EXPECT_TRUE(take().empty());
}

TEST_F(LooperTest, DisablingTheLooperStopsItsNotesAndForgetsTheLoop) {
    useLooper();
    recordKickLoop(1000);
    runTo(2250);
    take();
    config.looperEnabled = false;
    apply();
    EXPECT_EQ(take(), (std::vector<Sent>{replayOff(kKick, 2250)}));
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    EXPECT_EQ(looper().eventCount(), 0);
    runTo(4000);
    EXPECT_TRUE(take().empty());
}

TEST_F(LooperTest, ReapplyingAnEnabledConfigurationKeepsTheLoopPlaying) {
    useLooper();
    recordKickLoop(1000);
    apply();
    runTo(2400);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 2201), replayOff(kKick, 2301)}));
}

}  // namespace
}  // namespace padchorus::test

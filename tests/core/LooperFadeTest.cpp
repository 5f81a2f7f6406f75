/*
 * Tests the Frippertronics fade: with a decay percentage configured, each wrap scales the
 * velocities of overdubbed notes and drops a note once it has faded, while a take recorded with
 * the fade on keeps its level. The helpers count only replays, that is sends on the default port,
 * whose device name is empty.
 */
#include "LooperFixture.h"

namespace padchorus::test {
namespace {

class Frippertronics : public LooperTest {
protected:
    // An overdub in the first pass of a one-kick loop of 1000 ms (closed at 2200).
    void overdubSnare(uint8_t velocity) {
        runTo(2500);
        press(LooperAction::RECORD_TOGGLE);
        runTo(2600);
        hit(kSnare, velocity);
        runTo(2700);
        release(kSnare);
        press(LooperAction::RECORD_TOGGLE);
        take();
    }

    // Collects the velocities of replayed note-ons for one note, in send order.
    static std::vector<int> replayedVelocities(const std::vector<Sent>& sends, uint8_t note) {
        std::vector<int> velocities;
        for (const Sent& sent : sends) {
            if (sent.kind == Sent::NoteOn && sent.device.empty() && sent.data1 == note) {
                velocities.push_back(sent.data2);
            }
        }
        return velocities;
    }

    static int replayedNoteOffs(const std::vector<Sent>& sends, uint8_t note) {
        int count = 0;
        for (const Sent& sent : sends) {
            if (sent.kind == Sent::NoteOff && sent.device.empty() && sent.data1 == note) ++count;
        }
        return count;
    }
};

TEST_F(Frippertronics, At80AnOverdubFadesPassByPassAndGoesWhileTheFirstTakeStays) {
    useLooper(80);
    recordKickLoop(1000);
    overdubSnare(100);
    runTo(2200 + 16 * 1000);
    const std::vector<Sent> sends = take();
    // Each wrap keeps v × 80 / 100 rounded down: 100, 80, 64, 51, 40 and so on down to 7 and 5; 5
    // × 80 = 400 is below 500, so the note leaves instead of playing at 4.
    EXPECT_EQ(replayedVelocities(sends, kSnare),
              (std::vector<int>{80, 64, 51, 40, 32, 25, 20, 16, 12, 9, 7, 5}));
    EXPECT_EQ(replayedNoteOffs(sends, kSnare), 12) << "each note-off leaves with its note-on";
    // Kicks from 3201 to 17201; the 2201 replay was discarded by the take() in overdubSnare.
    EXPECT_EQ(replayedVelocities(sends, kKick), std::vector<int>(15, 100));
    // Only the kick's note-on and note-off remain.
    EXPECT_EQ(looper().eventCount(), 2);
}

TEST_F(Frippertronics, ToggleHoldsTheFadeAndResumesIt) {
    useLooper(80);
    recordKickLoop(1000);
    overdubSnare(100);
    runTo(4700);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    // Holding the fade sets the current decay to 0, so the 5200 wrap leaves the snare at 64;
    // resuming restores 80 and the 6200 wrap gives 51.
    EXPECT_EQ(looper().currentDecay(), 0);
    runTo(5700);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    EXPECT_EQ(looper().currentDecay(), 80);
    runTo(7200);
    EXPECT_EQ(replayedVelocities(take(), kSnare), (std::vector<int>{80, 64, 64, 51}));
}

TEST_F(Frippertronics, ToggleDoesNothingWithoutAConfiguredDecay) {
    useLooper(0);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    EXPECT_EQ(looper().currentDecay(), 0);
    recordKickLoop(1000);
    overdubSnare(100);
    runTo(5200);
    // Without a fade the snare replays at full velocity, at 3601 and 4601.
    EXPECT_EQ(replayedVelocities(take(), kSnare), (std::vector<int>{100, 100}));
}

// The undo point follows the events it marked when faded notes leave the list before it.
TEST_F(Frippertronics, UndoAfterAFadeRemovesTheLastOverdubOnly) {
    useLooper(80);
    recordKickLoop(1000);
    runTo(2300);
    press(LooperAction::RECORD_TOGGLE);
    runTo(2400);
    hit(kSnare, 6);  // 6 x 80 < 500: gone at the first wrap
    runTo(2500);
    release(kSnare);
    press(LooperAction::RECORD_TOGGLE);
    runTo(2600);
    press(LooperAction::RECORD_TOGGLE);
    runTo(2700);
    hit(kHiHat, 100);
    runTo(2800);
    release(kHiHat);
    take();
    runTo(3900);
    // The snare faded out at the 3200 wrap, and the hi-hat from the second overdub already replays
    // at 80.
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 3201), replayOff(kKick, 3301),
                                         replay(kHiHat, 80, 3701), replayOff(kHiHat, 3801)}));
    press(LooperAction::UNDO);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    runTo(5200);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 4201), replayOff(kKick, 4301)}));
}

// Frippertronics switched on only after the take was closed fades the take as well.
TEST_F(Frippertronics, SwitchedOnAfterTheTakeFadesEverything) {
    useLooper(50);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    recordKickLoop(1000);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    runTo(7200);
    // Recorded with the fade held, the kick fades too: 100, 50, 25, 12, 6; then 6 × 50 = 300 < 500
    // removes both of its events at 7200.
    EXPECT_EQ(replayedVelocities(take(), kKick), (std::vector<int>{100, 50, 25, 12, 6}));
    EXPECT_EQ(looper().eventCount(), 0);
}

}  // namespace
}  // namespace padchorus::test

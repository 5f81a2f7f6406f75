#include <memory>

#include "LooperFixture.h"

namespace padchorus::test {
namespace {

// The looper across saves and panics, with a one-kick loop of 1000 ms recorded from 1200.
class LiveChangeLooper : public LooperTest {
protected:
    void save(void (*change)(Config&)) {
        auto next = std::make_unique<Config>(config);
        change(*next);
        engine.changeConfiguration(*next);
    }
    static void slowerStrums(Config& c) { c.strumDelayMs += 20; }
};

TEST_F(LiveChangeLooper, APlayingLoopPlaysOnThroughASave) {
    useLooper();
    recordKickLoop(1000);
    runTo(2400);
    take();
    save(&slowerStrums);
    EXPECT_EQ(take(), std::vector<Sent>{}) << "nothing of the loop was sounding";
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    runTo(3400);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 3201), replayOff(kKick, 3301)}));
}

TEST_F(LiveChangeLooper, ALoopNoteSoundingAtASaveEndsOnceAndTheLoopGoesOn) {
    useLooper();
    recordKickLoop(1000);
    runTo(2210);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 2201)}));
    save(&slowerStrums);
    EXPECT_EQ(take(), (std::vector<Sent>{replayOff(kKick, 2210)}));
    runTo(3210);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 3201)}))
        << "the loop's own note-off at 2300 finds the pitch silent and sends nothing";
}

TEST_F(LiveChangeLooper, AStoppedLoopStaysStoppedThroughASaveAPanicAndAPanicPad) {
    useLooper();
    ControllerConfig& pads = config.controllers[0];
    addPad(pads, "Panic", 49, PadAction::PANIC, 1, 1);
    apply();
    recordKickLoop(1000);
    runTo(2500);
    press(LooperAction::STOP);
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    take();

    save(&slowerStrums);
    engine.core.panic();
    holdChord({60, 64, 67});
    hit(49, 100);
    runTo(6000);
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    for (const Sent& sent : take()) EXPECT_NE(sent.kind, Sent::NoteOn) << sent;
}

TEST_F(LiveChangeLooper, TheTransposeModeAndAFadeSwitchedOffStayAsThePlayerLeftThem) {
    useLooper(80);
    press(LooperAction::FRIPPERTRONICS_TOGGLE);
    press(LooperAction::TRANSPOSE_TOGGLE);
    save(&slowerStrums);
    EXPECT_EQ(looper().currentDecay(), 0);
    EXPECT_TRUE(looper().transposeMode());
    save([](Config& c) { c.frippertronicsDecay = 50; });
    EXPECT_EQ(looper().currentDecay(), 50) << "a new fade setting is in force at once";
}

TEST_F(LiveChangeLooper, DisablingTheLooperInASaveClearsItWithNoteOffs) {
    useLooper();
    recordKickLoop(1000);
    runTo(2210);
    take();
    save([](Config& c) { c.looperEnabled = false; });
    EXPECT_EQ(take(), (std::vector<Sent>{replayOff(kKick, 2210)}));
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    runTo(4000);
    EXPECT_EQ(take(), std::vector<Sent>{});
}

TEST_F(LiveChangeLooper, ASaveThatLeavesTheLooperWithoutControlsStopsIt) {
    useLooper();
    recordKickLoop(1000);
    save([](Config& c) { c.looperControlCount = 0; });
    EXPECT_EQ(looper().state(), LooperState::STOPPED);
    runTo(4000);
    EXPECT_EQ(take(), std::vector<Sent>{});
}

// The pedal kills a hung note without losing the groove: note-offs for what the engine
// sounds, All Notes Off on the sixteen channels of the default port, no Sustain Off.
TEST_F(LiveChangeLooper, ThePanicPedalSilencesButTheLoopPlaysOn) {
    useLooper();
    recordKickLoop(1000);
    runTo(2210);
    hit(kSnare, 90);
    take();
    press(LooperAction::PANIC);
    std::vector<Sent> expected = {off(kSnare, kOutputChannel, 2210), replayOff(kKick, 2210)};
    for (uint8_t channel = 1; channel <= 16; ++channel)
        expected.push_back(cc(123, 0, channel, 2210));
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(looper().state(), LooperState::LOOPING);
    runTo(3210);
    EXPECT_EQ(take(), (std::vector<Sent>{replay(kKick, 100, 3201)}));
}

}  // namespace
}  // namespace padchorus::test

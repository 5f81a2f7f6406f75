/*
 * Tests how pedal messages reach the looper: a footswitch whose tap toggles recording and whose
 * quick second tap can run a separate action, device and channel filters, control-change pedals,
 * and transpose mode. Each test fills the config, calls apply(), feeds MIDI and reads the looper's
 * state at once, since a control acts as its message arrives, with no tick.
 */
#include <cstdio>

#include "LooperFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kFootswitch = 20;
constexpr uint8_t kExpressionCC = 80;

// One footswitch on channel 16: a tap toggles recording, a double tap clears.
class LooperControls : public LooperTest {
protected:
    void useFootswitch(LooperAction doubleTap) {
        useLooper();
        // The leading false makes this a note pedal; the control-change tests use true with a
        // controller number.
        config.looperControls[0] =
            LooperControl{false, kPedalChannel, kFootswitch, LooperAction::RECORD_TOGGLE};
        config.looperControlCount = 1;
        // The double-tap entry repeats the footswitch's channel and note, so a quick second tap of
        // the same pedal runs this action instead of a second record toggle.
        config.looperDoubleTaps[0] = LooperControl{false, kPedalChannel, kFootswitch, doubleTap};
        config.looperDoubleTapCount = 1;
        apply();
    }

    void tap() { noteOn(kPedalChannel, kFootswitch); }
};

struct Tap {
    uint32_t gapMs;  // since the previous tap
    LooperState expected;
};

TEST_F(LooperControls, DoubleTapWithin500MsActsInsteadAndTheThirdTapCountsAsAFirst) {
    useFootswitch(LooperAction::CLEAR);
    // Trace: 0 arms from idle; 499 clears; 100 is a third tap, so it toggles from idle to armed;
    // 500 is too slow and toggles back to idle; 200 pairs with that tap and clears; 100 starts a
    // new pair.
    const Tap taps[] = {
        {0, LooperState::ARMED},    // single: record toggle
        {499, LooperState::IDLE},   // double: clear
        {100, LooperState::ARMED},  // a third quick tap is a first tap again
        {500, LooperState::IDLE},   // 500 ms is not quick: single toggle
        {200, LooperState::IDLE},   // double: clear (a single tap would have armed)
        {100, LooperState::ARMED},  // first again
    };
    for (const Tap& t : taps) {
        // The clock moves without ticks, so tap timing depends only on midi.now.
        midi.now += t.gapMs;
        tap();
        EXPECT_EQ(looper().state(), t.expected) << "tap after " << t.gapMs << " ms";
    }
}

TEST_F(LooperControls, WithoutADoubleTapActionEveryTapIsASingleOne) {
    // With NONE as the double-tap action, taps 100 ms apart just alternate between armed and idle.
    useFootswitch(LooperAction::NONE);
    tap();
    EXPECT_EQ(looper().state(), LooperState::ARMED);
    midi.now += 100;
    tap();
    EXPECT_EQ(looper().state(), LooperState::IDLE);
    midi.now += 100;
    tap();
    EXPECT_EQ(looper().state(), LooperState::ARMED);
}

TEST_F(LooperControls, ATakenNoteGoesNoFurther) {
    useLooper();
    // The kick is bound as a record toggle on the drum channel, so it arms the looper and makes no
    // sound; the snare then plays live at 1000 and starts the recording.
    config.looperControls[0] =
        LooperControl{false, kDrumChannel, kKick, LooperAction::RECORD_TOGGLE};
    config.looperControlCount = 1;
    apply();
    hit(kKick, 100);
    EXPECT_EQ(looper().state(), LooperState::ARMED);
    hit(kSnare, 100);
    EXPECT_EQ(take(), (std::vector<Sent>{live(kSnare, 100, 1000)}));
    EXPECT_EQ(looper().state(), LooperState::RECORDING);
}

TEST_F(LooperControls, DisabledLooperTakesNoControls) {
    useLooper();
    // Turned off after useLooper, so the pedals stay configured but the record toggle is ignored.
    config.looperEnabled = false;
    apply();
    press(LooperAction::RECORD_TOGGLE);
    EXPECT_EQ(looper().state(), LooperState::IDLE);
}

struct FilterCase {
    const char* name;
    const char* looperInputDevice;
    uint8_t looperInputChannel;
    const char* source;  // nullptr: the program's own port
    bool taken;

    friend std::ostream& operator<<(std::ostream& out, const FilterCase& c) {
        return out << c.name;
    }
};

class ControlFilters : public LooperControls, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ControlFilters, DecideWhichPedalsReachTheLooper) {
    const FilterCase& c = GetParam();
    useFootswitch(LooperAction::NONE);
    std::snprintf(config.looperInputDevice, sizeof(config.looperInputDevice), "%s",
                  c.looperInputDevice);
    config.looperInputChannel = c.looperInputChannel;
    apply();
    // noteControl reports whether the pedal was taken; a taken tap must also have armed the
    // looper.
    EXPECT_EQ(engine.looper.noteControl(kPedalChannel, kFootswitch, c.source), c.taken);
    EXPECT_EQ(looper().state(), c.taken ? LooperState::ARMED : LooperState::IDLE);
}

// An empty device with channel 0 accepts every source; channel 16 is kPedalChannel; a named device
// accepts only that source name, and the PadChorus setting accepts only the own port (nullptr).
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlFilters,
    ::testing::Values(
        FilterCase{"any device any channel", "", 0, "Pedalboard", true},
        FilterCase{"own port accepted by an empty setting", "", 0, nullptr, true},
        FilterCase{"matching channel", "", 16, nullptr, true},
        FilterCase{"other channel", "", 15, nullptr, false},
        FilterCase{"named device matches", "Pedalboard", 0, "Pedalboard", true},
        FilterCase{"named device refuses another", "Pedalboard", 0, "Keys", false},
        FilterCase{"named device refuses the own port", "Pedalboard", 0, nullptr, false},
        FilterCase{"virtual port setting accepts the own port", "PadChorus", 0, nullptr, true},
        FilterCase{"virtual port setting refuses a named device", "PadChorus", 0, "Pedalboard",
                   false}),
    [](const auto& info) { return caseName(info.param.name); });

struct CCValueCase {
    uint8_t value;
    LooperState expected;
};

TEST_F(LooperControls, ControlChangePedalActsFromValue64) {
    useLooper();
    config.looperControls[0] =
        LooperControl{true, kPedalChannel, kExpressionCC, LooperAction::RECORD_TOGGLE};
    config.looperControlCount = 1;
    apply();
    // Values of 64 and above act: 63 does nothing, 64 arms, 0 is ignored, 127 toggles back to idle
    // and 20 is ignored.
    const CCValueCase cases[] = {
        {63, LooperState::IDLE},  {64, LooperState::ARMED}, {0, LooperState::ARMED},
        {127, LooperState::IDLE}, {20, LooperState::IDLE},
    };
    for (const CCValueCase& c : cases) {
        // 600 ms between messages keeps every one of them a single tap.
        midi.now += 600;  // no double taps in play
        controlChange(kPedalChannel, kExpressionCC, c.value);
        EXPECT_EQ(looper().state(), c.expected) << "value " << int(c.value);
    }
}

TEST_F(LooperControls, NotesAndControlChangesAreSeparatePedals) {
    useLooper();
    config.looperControls[0] =
        LooperControl{true, kPedalChannel, kExpressionCC, LooperAction::RECORD_TOGGLE};
    config.looperControls[1] =
        LooperControl{false, kPedalChannel, kFootswitch, LooperAction::RECORD_TOGGLE};
    config.looperControlCount = 2;
    apply();
    // A note control never matches a controller number and a control-change control never matches
    // a note number, even on the same channel.
    EXPECT_FALSE(engine.looper.noteControl(kPedalChannel, kExpressionCC, nullptr));
    EXPECT_FALSE(engine.looper.ccControl(kPedalChannel, kFootswitch, 127, nullptr));
    EXPECT_EQ(looper().state(), LooperState::IDLE);
}

TEST_F(LooperControls, TransposeToggleFlipsTheModeAndTurningItOffForgetsTheOffset) {
    useLooper();
    press(LooperAction::TRANSPOSE_TOGGLE);
    EXPECT_TRUE(looper().transposeMode());
    // The offset is clamped to ±48: 0 + 60 gives 48, then 48 − 100 = −52 gives −48; leaving
    // transpose mode resets it to zero.
    looper().addTransposeOffset(60);
    EXPECT_EQ(looper().transposeOffset(), 48);
    looper().addTransposeOffset(-100);
    EXPECT_EQ(looper().transposeOffset(), -48);
    press(LooperAction::TRANSPOSE_TOGGLE);
    EXPECT_FALSE(looper().transposeMode());
    EXPECT_EQ(looper().transposeOffset(), 0);
}

}  // namespace
}  // namespace padchorus::test

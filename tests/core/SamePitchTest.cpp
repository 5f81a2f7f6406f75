#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kDrums = 10;
constexpr uint8_t kSweep = 11;
constexpr uint8_t kOut = 3;
constexpr uint8_t kFirst = 38;    // POSITION 1
constexpr uint8_t kSecond = 40;   // POSITION 1 as well: the same pitch from another pad
constexpr uint8_t kStrum = 41;    // UPSTROKE_ALL
constexpr uint8_t kLowRoot = 42;  // POSITION 1 an octave down: the bass root's pitch
constexpr uint8_t kBass = 36;     // BASS_ROOT

// A synthesiser ends every voice of a pitch at its first note-off, so a pitch started again
// while it sounds is ended just before, and the older note's own end later sends nothing.
class SamePitch : public CoreTest {
protected:
    void play(DurationMode mode) {
        config.noteDurationMs = 80;
        config.strumDelayMs = 50;
        ControllerConfig& drums = addDrumController(kDrums, kOut, mode);
        addPad(drums, "First", kFirst, PadAction::POSITION, 1, 1);
        addPad(drums, "Second", kSecond, PadAction::POSITION, 1, 1);
        addPad(drums, "Strum", kStrum, PadAction::UPSTROKE_ALL, 1, 1);
        addPad(drums, "Low root", kLowRoot, PadAction::POSITION, 1, 1)->octave =
            OctaveShift::DOWN_1;
        addPad(drums, "Bass", kBass, PadAction::BASS_ROOT, 1, 1);
        ControllerConfig& sweep = addDrumController(kSweep, kOut, DurationMode::GATE);
        sweep.actionCategory = ActionCategory::CC_STRUM;
        sweep.ccNumber = 1;
        sweep.ccNoteDurationMs = 100;
        apply();
        holdChord({60, 64, 67});
        take();
    }

    // Note-on at the given time; the tick of that millisecond follows.
    void downAt(uint32_t time, uint8_t pad) {
        at(time);
        noteOn(kDrums, pad);
        tick();
    }
    void upAt(uint32_t time, uint8_t pad) {
        at(time);
        noteOff(kDrums, pad);
        tick();
    }
    void at(uint32_t time) {
        while (midi.now < time) {
            ++midi.now;
            tick();
        }
    }
};

TEST_F(SamePitch, APassthroughPitchHitAgainBeforeItsReleaseRestartsAndTheFirstReleaseCutsNothing) {
    play(DurationMode::PASSTHROUGH);
    downAt(1000, kFirst);
    downAt(1010, kSecond);
    upAt(1020, kFirst);
    upAt(1030, kSecond);
    at(1100);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1010),
                                         on(60, 100, kOut, 1010), off(60, kOut, 1030)}));
}

TEST_F(SamePitch, AGatePitchHitAgainInsideItsGateRestartsAndLastsItsOwnGate) {
    play(DurationMode::GATE);
    downAt(1000, kFirst);
    downAt(1040, kSecond);
    at(1200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1040),
                                         on(60, 100, kOut, 1040), off(60, kOut, 1120)}));
}

TEST_F(SamePitch, AStrumOverAHeldPositionPadRestartsTheSharedPitchAndOwnsIt) {
    play(DurationMode::PASSTHROUGH);
    downAt(1000, kFirst);
    downAt(1010, kStrum);
    upAt(1200, kFirst);
    upAt(1210, kStrum);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1010),
                                         on(60, 100, kOut, 1010), on(64, 100, kOut, 1060),
                                         on(67, 100, kOut, 1110), off(60, kOut, 1210),
                                         off(64, kOut, 1210), off(67, kOut, 1210)}));
}

TEST_F(SamePitch, APadOverACCStrumToneTakesThePitchAndTheToneTimerSendsNothing) {
    play(DurationMode::PASSTHROUGH);
    controlChange(kSweep, 1, 0);  // the lowest chord tone, 60, for 100 ms
    tick();
    downAt(1010, kFirst);
    at(1150);
    upAt(1160, kFirst);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1010),
                                         on(60, 100, kOut, 1010), off(60, kOut, 1160)}));
}

TEST_F(SamePitch, APadOverABassNoteTakesThePitchAndTheBassReleaseSendsNothing) {
    play(DurationMode::PASSTHROUGH);
    noteOn(kDrums, kBass);  // the bass voice starts the root, 48, at once
    downAt(1010, kLowRoot);
    upAt(1020, kBass);
    upAt(1030, kLowRoot);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, kOut, 1000, ""), off(48, kOut, 1010, ""),
                                         on(48, 100, kOut, 1010), off(48, kOut, 1030)}));
}

TEST_F(SamePitch, ABassNoteOverAPadTakesThePitchAndThePadReleaseSendsNothing) {
    play(DurationMode::PASSTHROUGH);
    downAt(1000, kLowRoot);
    at(1010);
    noteOn(kDrums, kBass);
    upAt(1020, kLowRoot);
    upAt(1030, kBass);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, kOut, 1000), off(48, kOut, 1010),
                                         on(48, 100, kOut, 1010, ""), off(48, kOut, 1030, "")}));
}

}  // namespace
}  // namespace padchorus::test

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kDrums = 10;
constexpr uint8_t kOut = 3;
constexpr uint8_t kRoot = 38;   // POSITION 1
constexpr uint8_t kThird = 40;  // POSITION 2
constexpr uint8_t kUp = 41;     // UPSTROKE_ALL
constexpr uint8_t kDown = 43;   // DOWNSTROKE_ALL

// Hits that land together with a chord change or another strum, as drums and chords do in
// real playing: every hit that was played is heard.
class HitDelivery : public CoreTest {
protected:
    void play(DurationMode mode, uint32_t gateMs = 80) {
        config.noteDurationMs = gateMs;
        config.strumDelayMs = 50;
        ControllerConfig& drums = addDrumController(kDrums, kOut, mode);
        addPad(drums, "Root", kRoot, PadAction::POSITION, 1, 1);
        addPad(drums, "Third", kThird, PadAction::POSITION, 2, 1);
        addPad(drums, "Up", kUp, PadAction::UPSTROKE_ALL, 1, 1);
        addPad(drums, "Down", kDown, PadAction::DOWNSTROKE_ALL, 1, 1);
        apply();
        holdChord({60, 64, 67});
        take();
    }

    void hit(uint8_t pad) {
        noteOn(kDrums, pad);
        noteOff(kDrums, pad);
    }

    void at(uint32_t time) {
        while (midi.now < time) {
            ++midi.now;
            tick();
        }
    }
};

struct ChangeCase {
    const char* name;
    bool hitBeforeChange;
    uint8_t heard;  // POSITION 1 of the chord held when the pad was hit
};

class GateHitWithChordChange : public HitDelivery,
                               public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GateHitWithChordChange, SoundsOnTheChordItWasPlayedOnForItsWholeGate) {
    play(DurationMode::GATE);
    hit(kThird);
    tick();
    at(1020);
    if (GetParam().hitBeforeChange) hit(kRoot);
    noteOn(config.chordChannel, 57);  // A joins the chord: the sounding GATE note stops
    if (!GetParam().hitBeforeChange) hit(kRoot);
    tick();
    at(1200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 100, kOut, 1000), off(64, kOut, 1020),
                                         on(GetParam().heard, 100, kOut, 1020),
                                         off(GetParam().heard, kOut, 1100)}));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, GateHitWithChordChange,
    ::testing::Values(ChangeCase{"hit just before the change plays the old root", true, 60},
                      ChangeCase{"hit just after the change plays the new lowest note", false, 57}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(HitDelivery, AGateHitInTheTickWhereAReleasedChordKeyLeavesTheChordSounds) {
    config.chordLatchMode = 0;
    play(DurationMode::GATE);
    hit(kRoot);
    tick();
    at(1005);
    noteOff(config.chordChannel, 67);  // leaves the chord 15 ms later, at 1020
    at(1019);
    ++midi.now;
    hit(kThird);
    tick();
    at(1200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1020),
                                         on(64, 100, kOut, 1020), off(64, kOut, 1100)}));
}

TEST_F(HitDelivery, TwoStrumsInOneMillisecondSendTheFirstStrumsFirstNoteAndAllOfTheSecond) {
    play(DurationMode::GATE, 30);
    hit(kUp);
    hit(kDown);
    tick();
    at(1200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), on(67, 100, kOut, 1000),
                                         off(60, kOut, 1030), off(67, kOut, 1030),
                                         on(64, 100, kOut, 1050), off(64, kOut, 1080),
                                         on(60, 100, kOut, 1100), off(60, kOut, 1130)}));
}

TEST_F(HitDelivery, AStrumCutOffByAChordChangeStillSendsTheNoteThatWasDue) {
    play(DurationMode::GATE, 30);
    hit(kRoot);
    tick();
    at(1010);
    hit(kUp);
    noteOn(config.chordChannel, 57);
    tick();
    at(1200);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1000), off(60, kOut, 1010),
                                         on(60, 100, kOut, 1010), off(60, kOut, 1040)}));
}

}  // namespace
}  // namespace padchorus::test

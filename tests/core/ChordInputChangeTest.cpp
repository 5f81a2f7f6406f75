#include <vector>

#include "ChordInputFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kPad = 38;

// A chord change from C major (60 64 67) to F major (65 69 72) with a PLAY_ALL pad, chord
// passthrough on channel 4 and the pad's notes on channel 3. C major is held from 1000; the
// tests start at 1100, and each millisecond's input comes before its tick, as on the host.
class ChordChange : public CoreTest {
protected:
    ChordChange() {
        config.chordLatchMode = 0;
        config.chordPassthroughEnabled = true;
        config.chordPassthroughChannel = kPassthrough;
        addPad(addDrumController(kDrums, kPadOut), "All", kPad, PadAction::PLAY_ALL, 1, 1);
        apply();
        holdChord({60, 64, 67});
        advanceTo(1100);
        take();
    }

    // Ticks every millisecond from the current one up to `time`, which is left unticked.
    void advanceTo(uint32_t time) {
        while (midi.now < time) {
            tick();
            ++midi.now;
        }
    }
    void press(std::initializer_list<uint8_t> notes) {
        for (uint8_t note : notes) noteOn(kChord, note);
    }
    void release(std::initializer_list<uint8_t> notes) {
        for (uint8_t note : notes) noteOff(kChord, note);
    }
    void hit() { noteOn(kDrums, kPad); }

    static std::vector<Sent> passthrough(bool on_, std::initializer_list<uint8_t> notes,
                                         uint32_t time) {
        std::vector<Sent> sends;
        for (uint8_t note : notes) {
            sends.push_back(on_ ? on(note, 100, kPassthrough, time)
                                : off(note, kPassthrough, time));
        }
        return sends;
    }
    static std::vector<Sent> padNotes(std::initializer_list<uint8_t> notes, uint32_t time) {
        std::vector<Sent> sends;
        for (uint8_t note : notes) sends.push_back(on(note, 100, kPadOut, time));
        return sends;
    }
    static std::vector<Sent> joined(std::initializer_list<std::vector<Sent>> parts) {
        std::vector<Sent> all;
        for (const std::vector<Sent>& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

// Each step happens at its time, in the order listed; times in one millisecond keep it.
struct ChangeStep {
    enum Kind { ReleaseOld, PressNew, Hit };
    uint32_t time;
    Kind kind;
};

struct ChangeCase {
    const char* description;
    std::vector<ChangeStep> steps;
    uint32_t newKeysAt;
    uint32_t padNotesAt;
};

class ChordChangeWithHit : public ChordChange, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChordChangeWithHit, PlaysTheNewChordAndStopsTheOldKeysWhenTheNewOnesArrive) {
    for (const ChangeStep& step : GetParam().steps) {
        advanceTo(step.time);
        if (step.kind == ChangeStep::ReleaseOld) release({60, 64, 67});
        if (step.kind == ChangeStep::PressNew) press({65, 69, 72});
        if (step.kind == ChangeStep::Hit) hit();
    }
    advanceTo(1130);
    const uint32_t keys = GetParam().newKeysAt;
    EXPECT_EQ(take(),
              joined({passthrough(true, {65, 69, 72}, keys), passthrough(false, {60, 64, 67}, keys),
                      padNotes({65, 69, 72}, GetParam().padNotesAt)}));
}

INSTANTIATE_TEST_SUITE_P(
    HitBeforeWithOrAfterTheNewKeys, ChordChangeWithHit,
    ::testing::Values(
        ChangeCase{
            "hit between the old keys going up and the new keys, waits for them",
            {{1100, ChangeStep::ReleaseOld}, {1103, ChangeStep::Hit}, {1105, ChangeStep::PressNew}},
            1105,
            1105},
        ChangeCase{
            "hit in the millisecond of the change before the new keys",
            {{1100, ChangeStep::ReleaseOld}, {1100, ChangeStep::Hit}, {1100, ChangeStep::PressNew}},
            1100,
            1100},
        ChangeCase{
            "hit in the millisecond of the change after the new keys",
            {{1100, ChangeStep::ReleaseOld}, {1100, ChangeStep::PressNew}, {1100, ChangeStep::Hit}},
            1100,
            1100},
        ChangeCase{
            "hit after the new keys, plays at once",
            {{1100, ChangeStep::ReleaseOld}, {1102, ChangeStep::PressNew}, {1104, ChangeStep::Hit}},
            1102,
            1104}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        return caseName(info.param.description);
    });

TEST_F(ChordChange, AKeyThatBouncesLeavesTheChordAndItsOutputsAloneAndTheHitPlaysTheChord) {
    release({64});
    advanceTo(1103);
    hit();
    advanceTo(1105);
    press({64});
    advanceTo(1106);
    EXPECT_EQ(take(), padNotes({60, 64, 67}, 1105));
    advanceTo(1140);
    EXPECT_TRUE(take().empty());
}

TEST_F(ChordChange, KeysOfTheOldChordPressedAgainWithTheNewKeysStayUntouched) {
    release({60, 64, 67});
    press({57, 60, 64});
    hit();
    advanceTo(1101);
    EXPECT_EQ(take(), joined({passthrough(true, {57}, 1100), passthrough(false, {67}, 1100),
                              padNotes({57, 60, 64}, 1100)}));
}

TEST_F(ChordChange, AHitWithNoKeyGoingUpPlaysInItsOwnMillisecond) {
    hit();
    advanceTo(1101);
    EXPECT_EQ(take(), padNotes({60, 64, 67}, 1100));
}

TEST_F(ChordChange, AHitWaitsAtMostTheReleaseDelayAndThenPlaysWhatIsStillHeld) {
    release({67});
    advanceTo(1103);
    hit();
    advanceTo(1115);
    EXPECT_TRUE(take().empty());
    advanceTo(1116);
    EXPECT_EQ(take(), joined({passthrough(false, {67}, 1115), padNotes({60, 64}, 1115)}));
}

TEST_F(ChordChange, AHitAfterTheWholeChordWentUpPlaysNothingWhenNoNewKeyComes) {
    release({60, 64, 67});
    advanceTo(1103);
    hit();
    advanceTo(1140);
    EXPECT_EQ(take(), passthrough(false, {60, 64, 67}, 1115));
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(ChordChange, APadLetGoWhileItsHitWaitsEndsTheNotesOnceTheyStarted) {
    release({60, 64, 67});
    advanceTo(1103);
    hit();
    advanceTo(1104);
    noteOff(kDrums, kPad);
    advanceTo(1106);
    press({65, 69, 72});
    advanceTo(1110);
    EXPECT_EQ(take(),
              joined({passthrough(true, {65, 69, 72}, 1106),
                      passthrough(false, {60, 64, 67}, 1106),
                      padNotes({65, 69, 72}, 1106),
                      {off(65, kPadOut, 1107), off(69, kPadOut, 1107), off(72, kPadOut, 1107)}}));
    EXPECT_EQ(soundingNotes(),
              (std::vector<std::string>{"4:65@PadChorus", "4:69@PadChorus", "4:72@PadChorus"}));
}

TEST_F(ChordChange, AHitThatFindsEveryWaitingSlotTakenPlaysAtOnce) {
    release({67});
    for (int i = 0; i < 16; ++i) {
        hit();
        noteOff(kDrums, kPad);
    }
    hit();
    advanceTo(1101);
    EXPECT_EQ(take(), padNotes({60, 64, 67}, 1100));
}

TEST_F(ChordChange, APanicDropsTheHitsThatWait) {
    release({60, 64, 67});
    advanceTo(1103);
    hit();
    engine.core.panic();
    take();
    press({65, 69, 72});
    advanceTo(1140);
    EXPECT_EQ(take(), passthrough(true, {65, 69, 72}, 1103));
}

}  // namespace
}  // namespace padchorus::test

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

// A drum controller on channel 10 whose connections send every note to itself on channel 3.
class NoteLifetimes : public CoreTest {
protected:
    void useDrums(DurationMode mode) {
        ControllerConfig& drums = addDrumController(10, 3, mode);
        for (int n = 0; n < 128; ++n) {
            drums.connections[n] = Connection{uint8_t(n), uint8_t(n), 0};
        }
        drums.connectionCount = 128;
        apply();
    }

    // The time of the first note-off of this note, or 0.
    uint32_t offTime(uint8_t note) const {
        for (const Sent& sent : midi.sent) {
            if (sent.kind == Sent::NoteOff && sent.data1 == note) return sent.time;
        }
        return 0;
    }
};

struct DurationCase {
    const char* name;
    DurationMode mode;
    uint32_t holdMs;     // how long the pad is held before its note-off
    uint32_t expectOff;  // ms after the note-on at which the note stops

    friend std::ostream& operator<<(std::ostream& out, const DurationCase& c) {
        return out << c.name;
    }
};

class DurationModes : public NoteLifetimes, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DurationModes, EndTheNoteAsTheModeSays) {
    const DurationCase& c = GetParam();
    useDrums(c.mode);
    noteOn(10, 40);
    tick();
    runFor(c.holdMs);
    noteOff(10, 40);
    runFor(40000 - c.holdMs);
    EXPECT_EQ(offTime(40), 1000 + c.expectOff) << c.name;
    EXPECT_TRUE(soundingNotes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DurationModes,
    ::testing::Values(DurationCase{"passthrough released early stops on the next tick",
                                   DurationMode::PASSTHROUGH, 200, 201},
                      DurationCase{"passthrough held is cut by the 30 s safety limit",
                                   DurationMode::PASSTHROUGH, 35000, 30000},
                      DurationCase{"gate ignores an early release", DurationMode::GATE, 1, 80},
                      DurationCase{"gate ignores a late release", DurationMode::GATE, 5000, 80},
                      DurationCase{"expressive released after 1 s stops at once",
                                   DurationMode::EXPRESSIVE, 1000, 1001},
                      DurationCase{"expressive held 5 s is cut after 3 s", DurationMode::EXPRESSIVE,
                                   5000, 3000}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(NoteLifetimes, GateLengthFollowsNoteDurationMs) {
    config.noteDurationMs = 250;
    useDrums(DurationMode::GATE);
    noteOn(10, 40);
    tick();
    runFor(1000);
    EXPECT_EQ(offTime(40), 1250u);
}

TEST_F(NoteLifetimes, The65thNoteStealsTheOneEndingFirstAndStopsItBeforeStarting) {
    useDrums(DurationMode::GATE);
    config.noteDurationMs = 1000;
    for (uint8_t n = 0; n < 64; ++n) {
        noteOn(10, n);
        tick();
        ++midi.now;
    }
    take();
    noteOn(10, 100);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(0, 3, 1064), on(100, 100, 3, 1064)}));
}

TEST_F(NoteLifetimes, StealingTheSamePitchDoesNotSilenceTheNewNote) {
    useDrums(DurationMode::GATE);
    for (uint8_t n = 0; n < 64; ++n) noteOn(10, n);
    tick();
    take();
    noteOn(10, 0);
    tick();
    // Slot 0 (note 0) ends first on a tie; its note-off must come before the new note-on.
    EXPECT_EQ(take(), (std::vector<Sent>{off(0, 3, 1000), on(0, 100, 3, 1000)}));
}

TEST_F(NoteLifetimes, The65thQueuedNoteIsDroppedAndCountedAndTheQueuedOnesAreKept) {
    useDrums(DurationMode::GATE);
    for (uint8_t n = 0; n < 65; ++n) noteOn(10, n);
    tick();
    const std::vector<Sent> sent = take();
    ASSERT_EQ(sent.size(), 64u);
    for (uint8_t n = 0; n < 64; ++n) EXPECT_EQ(sent[n], on(n, 100, 3, 1000));
    EXPECT_EQ(engine.core.droppedNotes(), 1u);
}

TEST_F(NoteLifetimes, The33rdReleaseRequestOverwritesSlot0AndItsReleaseIsLost) {
    useDrums(DurationMode::PASSTHROUGH);
    for (uint8_t n = 0; n < 33; ++n) noteOn(10, n);
    tick();
    take();
    for (uint8_t n = 0; n < 33; ++n) noteOff(10, n);
    tick();
    const std::vector<Sent> sent = take();
    ASSERT_EQ(sent.size(), 32u);
    for (const Sent& s : sent) EXPECT_NE(s.data1, 0) << "note 0's release was overwritten";
    EXPECT_EQ(soundingNotes(), (std::vector<std::string>{"3:0@PadChorus"}));
    runFor(30000);
    EXPECT_TRUE(soundingNotes().empty()) << "the safety limit still ends it";
}

TEST_F(NoteLifetimes, ARepeatedReleaseRequestForTheSameSourceIsKeptOnce) {
    useDrums(DurationMode::PASSTHROUGH);
    for (uint8_t n = 0; n < 32; ++n) noteOn(10, n);
    tick();
    take();
    for (int i = 0; i < 3; ++i) noteOff(10, 5);
    for (uint8_t n = 0; n < 32; ++n) noteOff(10, n);
    tick();
    EXPECT_EQ(take().size(), 32u);
    EXPECT_TRUE(soundingNotes().empty());
}

TEST_F(NoteLifetimes, ReleaseAllStopsEverySoundingNoteOnTheNextTickAndStillSendsQueuedHits) {
    useDrums(DurationMode::GATE);
    noteOn(10, 40);
    noteOn(10, 41);
    tick();
    noteOn(10, 42);  // still queued: a played hit, sent after the stop
    take();
    engine.core.releaseAll();
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(40, 3, 1000), off(41, 3, 1000), on(42, 100, 3, 1000)}));
    runFor(1000);
    EXPECT_EQ(take(), (std::vector<Sent>{off(42, 3, 1080)}));
}

TEST_F(NoteLifetimes, TimedNotesEndOnlyByTheirDuration) {
    useDrums(DurationMode::PASSTHROUGH);
    engine.noteStream.noteOn(60, 100, 4, nullptr);
    take();
    engine.core.registerTimedNote(60, 4, 120, nullptr);
    noteOff(10, 60);
    runFor(119);
    EXPECT_TRUE(take().empty());
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, 4, 1120, "")}));
}

TEST_F(NoteLifetimes, NotesEndOnTimeAcrossTheClockWrap) {
    midi.now = 0xFFFFFFF0u;
    useDrums(DurationMode::GATE);
    noteOn(10, 40);
    tick();
    runFor(79);
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 100, 3, 0xFFFFFFF0u)}));
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 0xFFFFFFF0u + 80)}));
}

}  // namespace
}  // namespace padchorus::test

namespace padchorus::test {
namespace {

// The host lets its timer sleep while the engine has nothing to time; any state that a
// later tick must act on has to keep it awake, or a note would hang until the next message.
class IdleEngine : public CoreTest {};

TEST_F(IdleEngine, StaysAwakeWhileAnythingIsLeftToTime) {
    ControllerConfig& drums = addDrumController(10, 3, DurationMode::GATE);
    addPad(drums, "Strum", 38, PadAction::UPSTROKE_ALL, 0, 0);
    drums.connections[0] = Connection{36, 40, 0};
    drums.connectionCount = 1;
    config.chordLatchMode = 0;
    apply();
    EXPECT_FALSE(engine.needsTick()) << "freshly applied";

    noteOn(10, 36);
    EXPECT_TRUE(engine.needsTick()) << "a queued note";
    tick();
    EXPECT_TRUE(engine.needsTick()) << "a sounding gate note";
    runFor(80);
    EXPECT_FALSE(engine.needsTick()) << "the gate note ended";

    holdChord({60, 64, 67});
    noteOn(10, 38);
    tick();
    EXPECT_TRUE(engine.needsTick()) << "strum steps still to send";
    runFor(200);
    EXPECT_FALSE(engine.needsTick()) << "strum sent and ended";

    noteOff(1, 60);
    EXPECT_TRUE(engine.needsTick()) << "a chord key's release delay";
    runFor(15);
    EXPECT_FALSE(engine.needsTick());
}

TEST_F(IdleEngine, StaysAwakeForTheDebounceWindowAndTheLatchRelease) {
    config.chordDebounceMs = 40;
    config.chordLatchMode = 0;
    apply();
    noteOn(1, 60);
    EXPECT_TRUE(engine.needsTick()) << "an open debounce window";
    runFor(40);
    EXPECT_FALSE(engine.needsTick());

    config.chordLatchMode = 2;
    apply();
    controlChange(1, 69, 127);
    controlChange(1, 69, 0);
    EXPECT_TRUE(engine.needsTick()) << "a scheduled latch release";
    runFor(200);
    EXPECT_FALSE(engine.needsTick());
}

TEST_F(IdleEngine, StaysAwakeForATimedBassNoteAndARunningLoop) {
    ControllerConfig& bass = addDrumController(10, 4, DurationMode::GATE);
    addPad(bass, "Root", 36, PadAction::BASS_ROOT, 0, 0);
    config.looperEnabled = true;
    config.looperControls[0] = LooperControl{true, 16, 80, LooperAction::RECORD_TOGGLE};
    config.looperControlCount = 1;
    apply();
    holdChord({60, 64, 67});
    runFor(20);
    noteOn(10, 36);
    noteOff(10, 36);
    EXPECT_TRUE(engine.needsTick()) << "a bass note with a gate length";
    runFor(500);
    EXPECT_FALSE(engine.needsTick());

    controlChange(16, 80, 127);  // arm
    noteOn(10, 36);
    runFor(100);
    controlChange(16, 80, 127);  // close the loop
    runFor(600);
    EXPECT_TRUE(engine.needsTick()) << "a loop playing back";
}

}  // namespace
}  // namespace padchorus::test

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
    ::testing::Values(
        DurationCase{"passthrough released early stops on the next tick", DurationMode::PASSTHROUGH,
                     200, 201},
        DurationCase{"passthrough held is cut by the 30 s safety limit", DurationMode::PASSTHROUGH,
                     35000, 30000},
        DurationCase{"gate ignores an early release", DurationMode::GATE, 1, 80},
        DurationCase{"gate ignores a late release", DurationMode::GATE, 5000, 80},
        DurationCase{"expressive released after 1 s stops at once", DurationMode::EXPRESSIVE, 1000,
                     1001},
        DurationCase{"expressive held 5 s is cut after 3 s", DurationMode::EXPRESSIVE, 5000, 3000}),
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

TEST_F(NoteLifetimes, The65thQueuedNoteOverwritesQueueSlot0) {
    useDrums(DurationMode::GATE);
    for (uint8_t n = 0; n < 65; ++n) noteOn(10, n);
    tick();
    const std::vector<Sent> sent = take();
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(sent[0], on(64, 100, 3, 1000));
    for (uint8_t n = 1; n < 64; ++n) EXPECT_EQ(sent[n], on(n, 100, 3, 1000));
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

TEST_F(NoteLifetimes, ReleaseAllStopsEverySoundingNoteOnTheNextTick) {
    useDrums(DurationMode::GATE);
    noteOn(10, 40);
    noteOn(10, 41);
    tick();
    noteOn(10, 42);  // still queued: dropped by the release
    take();
    engine.core.releaseAll();
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 1000), off(41, 3, 1000)}));
    runFor(1000);
    EXPECT_TRUE(take().empty());
}

TEST_F(NoteLifetimes, TimedNotesEndOnlyByTheirDuration) {
    useDrums(DurationMode::PASSTHROUGH);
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

/*
 * Drives the Looper directly, with no engine: a RecordingMidi captures its sends, time is set
 * through midi.now, and looperTick runs once per millisecond. The tests cover what starts a
 * recording, that nothing is added outside one, the event-list limit, the note-offs at the wrap,
 * panic without a core, and how many controls configuration accepts.
 */
#include "CoreFixture.h"
#include "Looper.h"

namespace padchorus::test {
namespace {

// The looper on its own, fed through its recording calls as the core and bass voices do.
class LooperAlone : public ::testing::Test {
protected:
    LooperAlone() {
        config.looperEnabled = true;
        looper.bindOutput(midi);
        looper.configureLooper(config);
    }

    void at(uint32_t time) { midi.now = time; }
    // Increments before each tick, so every millisecond from now + 1 to time is ticked once.
    void tickUntil(uint32_t time) {
        while (midi.now < time) {
            ++midi.now;
            looper.looperTick();
        }
    }
    int sentCount(Sent::Kind kind) const {
        int count = 0;
        for (const Sent& sent : midi.sent) count += sent.kind == kind;
        return count;
    }

    RecordingMidi midi;
    Config config;
    Looper looper;
};

TEST_F(LooperAlone, OnlyANoteOnOrChordOnStartsAnArmedRecording) {
    const struct {
        const char* name;
        void (*record)(Looper&);
        LooperState expected;
    } cases[] = {
        {"note-off", [](Looper& l) { l.recordNoteOff(60, 1); }, LooperState::ARMED},
        {"chord-off", [](Looper& l) { l.recordChordOff(60); }, LooperState::ARMED},
        {"note-on", [](Looper& l) { l.recordNoteOn(60, 100, 1); }, LooperState::RECORDING},
        {"chord-on", [](Looper& l) { l.recordChordOn(60, 100); }, LooperState::RECORDING},
    };
    // CLEAR then RECORD_TOGGLE leave the looper armed; only a note-on or chord-on starts recording
    // and becomes the first event, and an off message is dropped.
    for (const auto& c : cases) {
        looper.looperAction(LooperAction::CLEAR);
        looper.looperAction(LooperAction::RECORD_TOGGLE);
        c.record(looper);
        EXPECT_EQ(looper.state(), c.expected) << c.name;
        EXPECT_EQ(looper.eventCount(), c.expected == LooperState::RECORDING ? 1 : 0) << c.name;
    }
}

TEST_F(LooperAlone, NothingIsRecordedWhileIdleOrLooping) {
    // Ignored while idle; once armed at 1000 the next note-on starts the take, which closes at
    // 1500, and events after that are ignored while looping.
    looper.recordNoteOn(60, 100, 1);
    EXPECT_EQ(looper.eventCount(), 0);
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    looper.recordNoteOn(60, 100, 1);
    at(1500);
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    looper.recordNoteOn(62, 100, 1);
    looper.recordNoteOff(60, 1);
    EXPECT_EQ(looper.state(), LooperState::LOOPING);
    EXPECT_EQ(looper.eventCount(), 1);
}

TEST_F(LooperAlone, AFullEventListDropsFurtherEvents) {
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    // One note-on per millisecond from 1000; events past kMaxEvents are dropped, and one 4000 ms
    // pass (closed at 5000) replays exactly the kept ones.
    for (int i = 0; i < Looper::kMaxEvents + 100; ++i) {
        at(1000 + static_cast<uint32_t>(i));
        looper.recordNoteOn(static_cast<uint8_t>(i % 128), 100, 1);
    }
    EXPECT_EQ(looper.eventCount(), Looper::kMaxEvents);
    at(5000);
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    looper.looperTick();
    tickUntil(9000);
    EXPECT_EQ(sentCount(Sent::NoteOn), Looper::kMaxEvents);
}

// A loop can hold more notes at once than any list would; the wrap ends every one of them.
TEST_F(LooperAlone, TheWrapStopsEveryNoteItStartedOnEveryChannel) {
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    // 40 notes, even ones on channel 1 and odd ones on channel 2, never released; the loop from
    // 1000 to 1100 replays them all before the wrap at 1200.
    for (uint8_t note = 0; note < 40; ++note) {
        at(1000 + note);
        looper.recordNoteOn(note, 100, static_cast<uint8_t>(1 + note % 2));
    }
    at(1100);
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    looper.looperTick();
    tickUntil(1200);
    EXPECT_EQ(sentCount(Sent::NoteOn), 40);
    ASSERT_EQ(sentCount(Sent::NoteOff), 40);
    for (uint8_t note = 0; note < 40; ++note) {
        const uint8_t channel = static_cast<uint8_t>(1 + note % 2);
        // Note-offs follow the 40 note-ons, channel 1 first, each channel in ascending note order:
        // note 5 on channel 2 lands at 40 + 20 + 2 = 62.
        const int index = 40 + (channel - 1) * 20 + note / 2;
        EXPECT_EQ(midi.sent[index], off(note, channel, 1200, "")) << int(note);
    }
}

TEST_F(LooperAlone, PanicWithoutACoreSendsAllNotesOffOnEveryChannel) {
    looper.looperAction(LooperAction::PANIC);
    // One CC 123 (All Notes Off) with value 0 per channel 1 to 16, at the starting time of 1000,
    // then a single flush.
    ASSERT_EQ(midi.sent.size(), 16u);
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        EXPECT_EQ(midi.sent[channel - 1], cc(123, 0, channel, 1000));
    }
    EXPECT_EQ(midi.flushes, 1);
}

TEST_F(LooperAlone, ConfigurationTakesAtMostEightControlsOfEachKind) {
    // The counts far exceed the arrays; configuration keeps only kMaxLooperControls of each kind.
    config.looperControlCount = 200;
    config.looperDoubleTapCount = 200;
    for (int i = 0; i < kMaxLooperControls; ++i) {
        config.looperControls[i] =
            LooperControl{false, 1, static_cast<uint8_t>(i), LooperAction::TRANSPOSE_TOGGLE};
        config.looperDoubleTaps[i] =
            LooperControl{false, 1, static_cast<uint8_t>(i), LooperAction::NONE};
    }
    looper.configureLooper(config);
    // Note kMaxLooperControls − 1 is the last accepted control, and its tap sets transpose mode;
    // no accepted control has note kMaxLooperControls.
    EXPECT_TRUE(looper.noteControl(1, kMaxLooperControls - 1, nullptr));
    EXPECT_FALSE(looper.noteControl(1, kMaxLooperControls, nullptr));
    EXPECT_TRUE(looper.transposeMode());
}

}  // namespace
}  // namespace padchorus::test

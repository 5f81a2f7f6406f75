#include <memory>

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kDrums = 10;
constexpr uint8_t kOut = 3;
constexpr uint8_t kPad = 36;
constexpr uint8_t kPassthrough = 2;

std::vector<Sent> noteOffsOnly(const std::vector<Sent>& sends) {
    std::vector<Sent> offs;
    for (const Sent& sent : sends) {
        if (sent.kind == Sent::NoteOff) offs.push_back(sent);
    }
    return offs;
}

// A kit on channel 10 whose pad 36 plays chord position 1 on channel 3, and the chord held on
// channel 1 without latch; a save is made from a copy of the configuration, as the editor
// sends one.
class LiveChange : public CoreTest {
protected:
    LiveChange() {
        config.chordLatchMode = 0;
        drums = &addDrumController(kDrums, kOut);
        addPad(*drums, "Kick", kPad, PadAction::POSITION, 1, 1);
        apply();
    }

    std::unique_ptr<Config> edited() { return std::make_unique<Config>(config); }
    void save(const Config& next) { engine.changeConfiguration(next); }

    void hit(uint8_t pad = kPad) {
        noteOn(kDrums, pad, 100);
        tick();
    }
    void release(uint8_t pad = kPad) {
        noteOff(kDrums, pad);
        tick();
    }

    // C major held and passed through on channel 2, the pad sounding its root, sends cleared.
    void soundChordWithPassthrough() {
        config.chordPassthroughEnabled = true;
        config.chordPassthroughChannel = kPassthrough;
        apply();
        holdChord({60, 64, 67});
        hit();
        runFor(5);
        take();
    }

    ControllerConfig* drums = nullptr;
};

TEST_F(LiveChange, SavingTheSameDocumentOrOnlyLabelsIsSilentAndPadsGoOnPlayingTheHeldChord) {
    holdChord({60, 64, 67});
    hit();
    runFor(10);
    take();

    save(*edited());
    auto relabelled = edited();
    setText(relabelled->controllers[0].name, "Kit");
    setText(relabelled->controllers[0].pads[0].name, "Bass drum");
    setText(relabelled->controllers[0].inputMapName, "GM drums");
    relabelled->controllers[0].bassPedalDurationMs = 1234;
    relabelled->noteMapCount = 1;
    setText(relabelled->noteMaps[0].name, "GM drums");
    save(*relabelled);
    EXPECT_EQ(take(), std::vector<Sent>{});

    release();
    runFor(10);
    hit();
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kOut, 1010), on(60, 100, kOut, 1020)}));
}

TEST_F(LiveChange, AChangeThatPlaysDifferentlyEndsOnlyTheEnginesOwnNotesAndKeepsTheChord) {
    soundChordWithPassthrough();

    auto next = edited();
    next->strumDelayMs = 80;
    save(*next);
    EXPECT_EQ(take(),
              (std::vector<Sent>{off(60, kOut, 1005), off(60, kPassthrough, 1005),
                                 off(64, kPassthrough, 1005), off(67, kPassthrough, 1005)}));

    release();
    runFor(5);
    hit();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1010)}));
    EXPECT_EQ(engine.chordSet.size, 3);
}

TEST_F(LiveChange, ALatchedChordStaysLatchedAcrossASave) {
    config.chordLatchMode = 1;
    apply();
    holdChord({62, 65, 69});
    for (uint8_t note : {62, 65, 69}) noteOff(config.chordChannel, note);
    runFor(50);
    take();

    auto next = edited();
    next->noteDurationMs += 100;
    save(*next);
    hit();
    EXPECT_EQ(take(), (std::vector<Sent>{on(62, 100, kOut, 1050)}));
}

TEST_F(LiveChange, KeysHeldThroughASaveStillEndTheChordWhenReleased) {
    holdChord({60, 64, 67});
    auto next = edited();
    next->strumDelayMs = 10;
    save(*next);
    for (uint8_t note : {60, 64, 67}) noteOff(config.chordChannel, note);
    runFor(20);
    take();
    hit();
    EXPECT_EQ(take(), std::vector<Sent>{});
    EXPECT_TRUE(engine.chordSet.empty());
}

struct ChordInputMove {
    const char* name;
    void (*change)(Config& config);
};

class ChordInputMoved : public LiveChange, public ::testing::WithParamInterface<ChordInputMove> {};

TEST_P(ChordInputMoved, ForgetsTheChordAndEndsTheNotesItSounded) {
    soundChordWithPassthrough();

    auto next = edited();
    GetParam().change(*next);
    save(*next);
    const std::vector<Sent> sent = take();
    EXPECT_EQ(sent, noteOffsOnly(sent)) << "only note-offs";
    EXPECT_EQ(sent, (std::vector<Sent>{off(60, kOut, 1005), off(60, kPassthrough, 1005),
                                       off(64, kPassthrough, 1005), off(67, kPassthrough, 1005)}));
    EXPECT_TRUE(engine.chordSet.empty());

    release();
    hit();
    EXPECT_EQ(take(), std::vector<Sent>{}) << "no chord is held any more";
    EXPECT_TRUE(soundingNotes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    LiveChange, ChordInputMoved,
    ::testing::Values(ChordInputMove{"chord channel", [](Config& c) { c.chordChannel = 2; }},
                      ChordInputMove{"chord input device",
                                     [](Config& c) { setText(c.chordInputDevice, "Keystation"); }},
                      ChordInputMove{"latch mode", [](Config& c) { c.chordLatchMode = 1; }}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(LiveChange, ANoteOfARemovedTransformerEndsAndItsPadReleaseSendsNothing) {
    ControllerConfig& keys = addDrumController(kDrums, 5);
    addPad(keys, "Snare", 38, PadAction::POSITION, 2, 1);
    apply();
    holdChord({60, 64, 67});
    hit(38);
    runFor(3);
    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 100, 5, 1000)}));

    auto next = edited();
    next->controllerCount = 1;
    save(*next);
    EXPECT_EQ(take(), (std::vector<Sent>{off(64, 5, 1003)}));

    release(38);
    runFor(100);
    EXPECT_EQ(take(), std::vector<Sent>{});
    hit();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1103)}));
}

TEST_F(LiveChange, AHitQueuedInTheSameMillisecondAsASaveStillSounds) {
    holdChord({60, 64, 67});
    noteOn(kDrums, kPad, 90);
    auto next = edited();
    next->strumDelayMs = 33;
    save(*next);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 90, kOut, 1000)}));
    release();
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, kOut, 1000)}));
}

TEST_F(LiveChange, PanicEndsEveryOwnNoteBeforeTheBurstAndTheNextHitSendsNoStrayNoteOff) {
    soundChordWithPassthrough();

    engine.core.panic();
    std::vector<Sent> expected = {off(60, kOut, 1005), off(60, kPassthrough, 1005),
                                  off(64, kPassthrough, 1005), off(67, kPassthrough, 1005)};
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        expected.push_back(cc(123, 0, channel, 1005));
        expected.push_back(cc(64, 0, channel, 1005));
    }
    EXPECT_EQ(take(), expected);

    release();
    runFor(5);
    hit();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, kOut, 1010)}));
}

TEST_F(LiveChange, AFullNoteQueueKeepsWhatItHoldsAndCountsTheNotesItDrops) {
    addPad(*drums, "All", 40, PadAction::PLAY_ALL, 1, 1);
    apply();
    holdChord({48, 50, 52, 53, 55, 57, 59});
    for (int i = 0; i < 10; ++i) noteOn(kDrums, 40, static_cast<uint8_t>(100 + i));
    EXPECT_EQ(engine.core.droppedNotes(), 6u);
    tick();
    const std::vector<Sent> sent = take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), on(48, 100, kOut, 1000)) << "the first queued note was kept";
    int noteOns = 0;
    for (const Sent& s : sent) noteOns += s.kind == Sent::NoteOn ? 1 : 0;
    EXPECT_EQ(noteOns, 64);
}

}  // namespace
}  // namespace padchorus::test

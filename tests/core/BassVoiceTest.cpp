#include <vector>

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kPadChannel = 10;
constexpr uint8_t kBassChannel = 5;

// The bass pads sit on a drum controller; every bass send goes to the default port.
class BassVoiceScenario : public CoreTest {
protected:
    ControllerConfig& bassPads(DurationMode mode = DurationMode::PASSTHROUGH) {
        config.chordLatchMode = 0;
        ControllerConfig& drums = addDrumController(kPadChannel, kBassChannel, mode);
        return drums;
    }

    PadConfig& addBassPad(ControllerConfig& drums, uint8_t note, PadAction action,
                          OctaveShift octave = OctaveShift::NONE) {
        PadConfig* pad = addPad(drums, "Bass", note, action, 1, 1);
        pad->octave = octave;
        return *pad;
    }

    // Hits a pad and lets it go again, as a drummer does.
    void hit(uint8_t pad, uint8_t velocity = 100) {
        noteOn(kPadChannel, pad, velocity);
        noteOff(kPadChannel, pad);
        tick();
    }

    // The notes a series of hits started, in order.
    std::vector<int> startedNotes(uint8_t pad, int hits) {
        take();
        for (int i = 0; i < hits; ++i) hit(pad);
        std::vector<int> notes;
        for (const Sent& sent : take()) {
            if (sent.kind == Sent::NoteOn) notes.push_back(sent.data1);
        }
        return notes;
    }

    void addChordKey(uint8_t note) {
        noteOn(config.chordChannel, note);
        tick();
    }

    Sent bassOn(uint8_t note, uint8_t velocity) {
        return on(note, velocity, kBassChannel, midi.now, "");
    }
    Sent bassOff(uint8_t note) { return off(note, kBassChannel, midi.now, ""); }
};

TEST_F(BassVoiceScenario, TheRootPlaysInTheBassRegisterAndTheOctaveMovesIt) {
    ControllerConfig& drums = bassPads();
    addBassPad(drums, 36, PadAction::BASS_ROOT);
    addBassPad(drums, 38, PadAction::BASS_ROOT, OctaveShift::DOWN_1);
    apply();
    holdChord({60, 64, 67});
    take();
    const int flushes = midi.flushes;

    noteOn(kPadChannel, 36, 100);
    EXPECT_EQ(take(), (std::vector<Sent>{bassOn(48, 100)}));
    noteOn(kPadChannel, 38, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{bassOff(48), bassOn(36, 90)}));
    EXPECT_EQ(midi.flushes - flushes, 3);
}

TEST_F(BassVoiceScenario, RootAndFifthAlternateAndAChordChangeBringsTheRootBack) {
    addBassPad(bassPads(), 36, PadAction::BASS_ROOT_FIFTH);
    apply();
    holdChord({60, 64, 67});

    EXPECT_EQ(startedNotes(36, 3), (std::vector<int>{48, 43, 48}));
    addChordKey(70);
    EXPECT_EQ(startedNotes(36, 2), (std::vector<int>{48, 43}));
}

TEST_F(BassVoiceScenario, TheWalkingLinesOnCMajor) {
    const struct {
        PadAction action;
        std::vector<int> line;
    } cases[] = {
        {PadAction::BASS_WALKING_DIATONIC, {48, 40, 43, 48, 40}},
        {PadAction::BASS_WALKING_CHROMATIC,
         {48, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 37}},
        {PadAction::BASS_WALKING_THIRDS_DIATONIC, {40, 48, 43, 40}},
        {PadAction::BASS_WALKING_THIRDS_CHROMATIC, {48, 37, 39, 41, 43, 45, 47, 48, 37}},
    };
    for (const auto& c : cases) {
        startEmpty();
        addBassPad(bassPads(), 36, c.action);
        apply();
        holdChord({60, 64, 67});
        EXPECT_EQ(startedNotes(36, static_cast<int>(c.line.size())), c.line)
            << "action " << int(c.action);
    }
}

TEST_F(BassVoiceScenario, AWalkingLineRestartsOnTheRootAfterAChordChange) {
    addBassPad(bassPads(), 36, PadAction::BASS_WALKING_DIATONIC);
    apply();
    holdChord({60, 64, 67});
    EXPECT_EQ(startedNotes(36, 2), (std::vector<int>{48, 40}));
    addChordKey(70);
    EXPECT_EQ(startedNotes(36, 1), (std::vector<int>{48}));
}

TEST_F(BassVoiceScenario, APhraseLineCarriesOnAcrossAChordChangeButRestartsAfterItsTimeout) {
    ControllerConfig& drums = bassPads();
    addBassPad(drums, 36, PadAction::BASS_WALKING_PHRASE_DIATONIC);
    drums.bassPhraseTimeoutMs = 800;
    apply();
    holdChord({60, 64, 67});

    EXPECT_EQ(startedNotes(36, 2), (std::vector<int>{48, 40}));
    addChordKey(70);
    runFor(800);
    EXPECT_EQ(startedNotes(36, 1), (std::vector<int>{43}));
    runFor(801);
    EXPECT_EQ(startedNotes(36, 1), (std::vector<int>{48}));
}

TEST_F(BassVoiceScenario, VelocityPositionReachesHigherChordTonesWithSofterHits) {
    addBassPad(bassPads(), 36, PadAction::BASS_VELOCITY_POSITION);
    apply();
    holdChord({60, 64, 67});
    take();

    for (uint8_t velocity : {127, 64, 1}) hit(36, velocity);

    const std::vector<Sent> sent = take();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], bassOn(48, 127));
    EXPECT_EQ(sent[2], bassOn(40, 64));
    EXPECT_EQ(sent[4], bassOn(43, 1));
}

TEST_F(BassVoiceScenario, ASoftHitBelowTheApproachThresholdPlaysASemitoneLower) {
    addBassPad(bassPads(), 36, PadAction::BASS_ROOT).approachThreshold = 64;
    apply();
    holdChord({60, 64, 67});

    EXPECT_EQ(startedNotes(36, 1), (std::vector<int>{48}));
    take();
    noteOn(kPadChannel, 36, 30);
    EXPECT_EQ(take(), (std::vector<Sent>{bassOn(47, 30)}));
}

TEST_F(BassVoiceScenario, InPassthroughModeTheNoteSoundsUntilThePadIsReleased) {
    addBassPad(bassPads(DurationMode::PASSTHROUGH), 36, PadAction::BASS_ROOT);
    apply();
    holdChord({60, 64, 67});
    take();

    noteOn(kPadChannel, 36, 100);
    runFor(2000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, kBassChannel, 1000, "")}));
    noteOff(kPadChannel, 36);
    EXPECT_EQ(take(), (std::vector<Sent>{bassOff(48)}));
}

TEST_F(BassVoiceScenario, InGateModeTheNoteLastsItsDurationWhateverThePadDoes) {
    ControllerConfig& drums = bassPads(DurationMode::GATE);
    addBassPad(drums, 36, PadAction::BASS_ROOT);
    drums.bassNoteDurationMs = 300;
    apply();
    holdChord({60, 64, 67});
    take();

    noteOn(kPadChannel, 36, 100);
    noteOff(kPadChannel, 36);
    runFor(299);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, kBassChannel, 1000, "")}));
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(48, kBassChannel, 1300, "")}));
}

TEST_F(BassVoiceScenario, InExpressiveModeAHeldNoteMovesToTheNewRootWhenTheChordChanges) {
    ControllerConfig& drums = bassPads(DurationMode::EXPRESSIVE);
    addBassPad(drums, 36, PadAction::BASS_ROOT).octave = OctaveShift::DOWN_1;
    apply();
    holdChord({60, 64, 67});
    noteOn(kPadChannel, 36, 100);
    noteOff(kPadChannel, 36);
    runFor(100);
    take();

    // C E G to A C E: the root moves to A, without the pad's octave.
    noteOn(config.chordChannel, 57);
    noteOff(config.chordChannel, 67);
    runFor(20);
    EXPECT_EQ(take(), (std::vector<Sent>{off(36, kBassChannel, 1100, ""),
                                         on(45, 64, kBassChannel, 1100, "")}));
    runFor(480);
    EXPECT_EQ(take(), (std::vector<Sent>{off(45, kBassChannel, 1600, "")}));
}

TEST_F(BassVoiceScenario, APedalInGateModeSoundsUntilEveryChordKeyIsReleased) {
    addBassPad(bassPads(DurationMode::GATE), 36, PadAction::BASS_PEDAL);
    apply();
    holdChord({60, 64, 67});
    take();

    hit(36);
    runFor(3000);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, kBassChannel, 1000, "")}));
    noteOff(config.chordChannel, 60);
    noteOff(config.chordChannel, 64);
    EXPECT_TRUE(take().empty());
    noteOff(config.chordChannel, 67);
    EXPECT_EQ(take(), (std::vector<Sent>{bassOff(48)}));
}

TEST_F(BassVoiceScenario, APedalNoteStopsWhenTheLatchLetsTheChordGo) {
    addBassPad(bassPads(DurationMode::GATE), 36, PadAction::BASS_PEDAL);
    config.chordLatchMode = 2;
    config.chordLatchCC = 69;
    apply();
    controlChange(config.chordChannel, 69, 127);
    holdChord({60, 64, 67});
    for (uint8_t note : {60, 64, 67}) noteOff(config.chordChannel, note);
    hit(36);
    // A hit in the millisecond of a new chord key plays on that millisecond's tick.
    tick();
    take();

    controlChange(config.chordChannel, 69, 0);
    runFor(200);

    EXPECT_EQ(take(), (std::vector<Sent>{off(48, kBassChannel, 1200, "")}));
}

TEST_F(BassVoiceScenario, ReapplyingTheConfigurationStopsTheNoteOnTheChannelItStartedOn) {
    ControllerConfig& drums = bassPads();
    addBassPad(drums, 36, PadAction::BASS_ROOT);
    apply();
    holdChord({60, 64, 67});
    noteOn(kPadChannel, 36, 100);
    take();

    drums.outputChannel = 9;
    apply();

    EXPECT_EQ(take(), (std::vector<Sent>{bassOff(48)}));
}

TEST_F(BassVoiceScenario, TheLooperRecordsEveryBassNoteOnAndOff) {
    config.looperEnabled = true;
    addBassPad(bassPads(), 36, PadAction::BASS_ROOT);
    apply();
    holdChord({60, 64, 67});
    engine.looper.looperAction(LooperAction::RECORD_TOGGLE);

    hit(36);
    hit(36);

    EXPECT_EQ(engine.looper.eventCount(), 4);
}

TEST_F(BassVoiceScenario, APadTestWithoutAChordPlaysNoBass) {
    addBassPad(bassPads(), 36, PadAction::BASS_ROOT);
    apply();
    engine.core.triggerPad(0, 0, 100);
    runFor(300);
    EXPECT_TRUE(take().empty());
}

// Calls that reach a voice before it is bound must leave nothing behind that would sound
// once it is.
TEST_F(BassVoiceScenario, CallsBeforeAVoiceIsBoundLeaveNothingToPlayOnceItIs) {
    BassVoice voice;
    voice.bassHit(100, PadAction::BASS_ROOT, OctaveShift::NONE, 0);
    voice.bassFollowChord();
    voice.bassReleasePedal();
    voice.bassTick();
    voice.bassStop();
    ControllerConfig& drums = bassPads(DurationMode::GATE);
    addBassPad(drums, 36, PadAction::BASS_ROOT);
    apply();
    addChordKey(60);
    take();
    voice.attachBassVoice(drums, engine.chordSet, midi);
    voice.bassTick();
    EXPECT_FALSE(voice.needsTick());
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace padchorus::test

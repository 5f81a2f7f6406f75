#include <vector>

#include "ChordTypes.h"
#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kTypeCC = 30;
constexpr uint8_t kPassthroughChannel = 3;
constexpr uint8_t kTypePadChannel = 9;

// A control-change value inside the band of each chord type.
uint8_t valueForType(int type) {
    return static_cast<uint8_t>((128 * type + 16) / 17);
}

class ChordTypes : public CoreTest {
protected:
    void SetUp() override {
        config.chordLatchMode = 0;
        config.chordExpandEnabled = true;
        config.chordExpandCC = kTypeCC;
        config.chordPassthroughEnabled = true;
        config.chordPassthroughChannel = kPassthroughChannel;
        apply();
    }

    void selectType(int type) { controlChange(16, kTypeCC, valueForType(type)); }

    std::vector<int> chordNotes() const {
        return std::vector<int>(engine.chordSet.notes,
                                engine.chordSet.notes + engine.chordSet.size);
    }

    Sent chordOn(uint8_t note, uint8_t velocity = 100) {
        return on(note, velocity, kPassthroughChannel, midi.now);
    }
    Sent chordOff(uint8_t note) { return off(note, kPassthroughChannel, midi.now); }

    ControllerConfig& typePads() {
        ControllerConfig& controller = addDrumController(kTypePadChannel, 1);
        controller.actionCategory = ActionCategory::CHORD_CTRL;
        return controller;
    }
};

TEST(ChordTypeTable, ValueForTypeLiesInsideEachTypesBand) {
    for (int type = 0; type < kChordTypeCount; ++type) {
        EXPECT_EQ(chordTypeForValue(valueForType(type)), type);
    }
}

TEST_F(ChordTypes, MajorTurnsOneKeyIntoATriadThatLeavesWithTheKey) {
    selectType(2);
    noteOn(1, 60);
    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(take(), (std::vector<Sent>{chordOn(64), chordOn(67), chordOn(60)}));

    noteOff(1, 60);
    runFor(15);
    EXPECT_TRUE(engine.chordSet.empty());
    EXPECT_EQ(soundingNotes(), std::vector<std::string>{});
}

TEST_F(ChordTypes, EachTypeAddsItsIntervalsAboveThePressedNote) {
    const struct {
        int type;
        uint8_t key;
        std::vector<int> chord;
    } cases[] = {
        {1, 60, {60, 67, 72}},       // Power adds the octave
        {12, 120, {120, 124, 127}},  // Add9: 134 lies above the MIDI range
        {11, 60, {60, 63, 66, 69}},  // Dim 7
        {16, 60, {60, 65, 70}},      // Quartal
        {15, 62, {62, 65, 68, 72}},  // Half-dim
        {0, 60, {60}},               // Off
    };
    for (const auto& c : cases) {
        SetUp();
        selectType(c.type);
        noteOn(1, c.key);
        EXPECT_EQ(chordNotes(), c.chord) << kChordTypes[c.type].name;
        noteOff(1, c.key);
        runFor(20);
    }
}

TEST_F(ChordTypes, TwoKeysShareTheNotesTheirChordsHaveInCommon) {
    selectType(2);
    noteOn(1, 60);
    noteOn(1, 64);
    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 64, 67, 68, 71}));
}

TEST_F(ChordTypes, ReleasingOneKeyKeepsTheNotesAnotherHeldKeyStillNeeds) {
    const struct {
        const char* story;
        std::vector<uint8_t> keys;
        uint8_t released;
        std::vector<int> chord;
    } cases[] = {
        {"A and C share E; A goes", {57, 60}, 57, {60, 64, 67}},
        {"C's E is also a key; C goes", {60, 64}, 60, {64, 68, 71}},
        {"E is also C's third; E goes", {60, 64}, 64, {60, 64, 67}},
    };
    for (const auto& c : cases) {
        SetUp();
        selectType(2);
        for (uint8_t key : c.keys) noteOn(1, key);
        noteOff(1, c.released);
        runFor(20);
        EXPECT_EQ(chordNotes(), c.chord) << c.story;
        std::vector<std::string> sounding;
        for (int note : c.chord) sounding.push_back("3:" + std::to_string(note) + "@PadChorus");
        EXPECT_EQ(soundingNotes(), sounding) << c.story;
        for (uint8_t key : c.keys) noteOff(1, key);
        runFor(20);
        take();
    }
}

TEST_F(ChordTypes, IteratorPadsStepThroughTheirSequenceAndWrapAround) {
    ControllerConfig& pads = typePads();
    addPad(pads, "Up", 40, PadAction::CHORD_ITER2_UP, 0, 0);
    addPad(pads, "Down", 41, PadAction::CHORD_ITER2_DOWN, 0, 0);
    addPad(pads, "Aug first", 42, PadAction::CHORD_ITER1_DOWN, 0, 0);
    apply();

    std::vector<int> types;
    for (uint8_t pad : {40, 40, 40, 41, 41, 41, 41}) {
        noteOn(kTypePadChannel, pad);
        types.push_back(engine.core.chordType());
    }
    // Major, Maj 7, Maj 6, Add9, Dom 7 from position 0.
    EXPECT_EQ(types, (std::vector<int>{8, 13, 12, 13, 8, 2, 6}));

    noteOn(kTypePadChannel, 42);
    EXPECT_EQ(engine.core.chordType(), 10);  // Aug, the last of its sequence
}

TEST_F(ChordTypes, ATypePadSelectsItsTypeAndOnlyTheFirstMatchingPadCounts) {
    ControllerConfig& pads = typePads();
    addPad(pads, "Ignored", 40, PadAction::POSITION, 1, 1);
    addPad(pads, "Minor", 40, PadAction::CHORD_MINOR, 0, 0);
    addPad(pads, "Shadowed", 40, PadAction::CHORD_DOM7, 0, 0);
    apply();

    noteOn(kTypePadChannel, 40);

    EXPECT_EQ(engine.core.chordType(), 3);
}

TEST_F(ChordTypes, TypePadsDoNothingWhileExpansionIsOff) {
    config.chordExpandEnabled = false;
    addPad(typePads(), "Minor", 40, PadAction::CHORD_MINOR, 0, 0);
    apply();
    noteOn(kTypePadChannel, 40);
    EXPECT_EQ(engine.core.chordType(), 0);
}

TEST_F(ChordTypes, LiveUpdateRevoicesTheHeldChordAtOnce) {
    config.chordExpandLiveUpdate = true;
    apply();
    selectType(2);
    noteOn(1, 60, 90);
    take();

    selectType(3);

    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 63, 67}));
    EXPECT_EQ(take(), (std::vector<Sent>{chordOff(60), chordOff(64), chordOff(67), chordOn(63, 90),
                                         chordOn(67, 90), chordOn(60, 90)}));
}

TEST_F(ChordTypes, LiveUpdateRevoicesEveryHeldKeyEvenOneThatAnotherKeyAlsoAdded) {
    config.chordExpandLiveUpdate = true;
    apply();
    selectType(2);
    noteOn(1, 60);
    noteOn(1, 64);

    selectType(3);

    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 63, 64, 67, 71}));
}

TEST_F(ChordTypes, WithoutLiveUpdateANewTypeWaitsForTheNextKey) {
    selectType(2);
    noteOn(1, 60);
    take();

    selectType(3);
    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 64, 67}));
    EXPECT_TRUE(take().empty());

    noteOn(1, 72);
    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 64, 67, 72, 75, 79}));
}

TEST_F(ChordTypes, ARevoicedLatchedChordIsCompleteWithItsNewType) {
    config.chordLatchMode = 1;
    config.chordExpandLiveUpdate = true;
    apply();
    selectType(2);
    noteOn(1, 60);
    noteOff(1, 60);
    runFor(20);
    selectType(3);
    take();

    // A key of the latched chord leaves it as it is; it does not start a new one.
    noteOn(1, 60);
    runFor(20);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(chordNotes(), (std::vector<int>{60, 63, 67}));
}

TEST_F(ChordTypes, TheBassAndTheRootFollowARevoicedChord) {
    config.chordExpandLiveUpdate = true;
    config.rootDetectEnabled = true;
    config.rootDetectChannel = 2;
    config.rootDetectOctave = 2;
    ControllerConfig& drums = addDrumController(10, 5, DurationMode::GATE);
    addPad(drums, "Bass", 36, PadAction::BASS_ROOT, 1, 1);
    apply();
    noteOn(1, 64);
    noteOn(10, 36);
    // A hit in the millisecond of a new chord key plays on that millisecond's tick.
    tick();
    take();

    // E A D stacks no thirds anywhere, so its lowest pitch class, D, is the root.
    selectType(16);

    EXPECT_EQ(chordNotes(), (std::vector<int>{64, 69, 74}));
    EXPECT_EQ(take(), (std::vector<Sent>{chordOff(64), chordOn(69), chordOn(74), chordOn(64),
                                         off(40, 5, 1000, ""), on(50, 64, 5, 1000, ""),
                                         off(40, 2, 1000), on(38, 80, 2, 1000)}));
}

}  // namespace
}  // namespace padchorus::test

#include <vector>

#include "CoreFixture.h"
#include "RootDetection.h"

namespace padchorus::test {
namespace {

TEST(ChordRoot, StacksThirdsTryingTheMinorThirdFirst) {
    const struct {
        const char* chord;
        std::vector<uint8_t> notes;
        uint8_t root;
    } cases[] = {
        {"C major", {60, 64, 67}, 0},
        {"A minor", {57, 60, 64}, 9},
        {"C6 reads as A minor 7", {60, 64, 67, 69}, 9},
        {"C7", {60, 64, 67, 70}, 0},
        {"E minor 7 in a spread voicing", {40, 62, 67, 71}, 4},
        {"B diminished", {59, 62, 65}, 11},
        {"diminished 7: every note scores alike, the lowest pitch class wins", {63, 66, 69, 72}, 0},
        {"two notes G and C name the lower one", {67, 72}, 7},
        {"one note", {62}, 2},
        {"no notes", {}, 0},
    };
    for (const auto& c : cases) {
        ChordSet chord;
        for (uint8_t note : c.notes) chord.add(note);
        EXPECT_EQ(chordRoot(chord), c.root) << c.chord;
    }
}

class RootDetection : public CoreTest {
protected:
    void SetUp() override {
        config.chordLatchMode = 0;
        config.rootDetectEnabled = true;
        config.rootDetectChannel = 2;
        config.rootDetectOctave = 2;
        config.rootDetectCCEnabled = true;
        config.rootDetectCC = 20;
        config.rootDetectCCChannel = 1;
        apply();
    }
};

TEST_F(RootDetection, SoundsTheRootAndSendsItsPitchClassOnlyWhenTheRootChanges) {
    holdChord({60, 64, 67});
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 80, 2, 1000), cc(20, 0, 1, 1000, "PadChorus")}));

    noteOn(1, 57);  // C E G A: A minor 7
    EXPECT_EQ(take(), (std::vector<Sent>{off(36, 2, 1000), on(45, 80, 2, 1000),
                                         cc(20, 9, 1, 1000, "PadChorus")}));
    noteOn(1, 45);
    noteOff(1, 67);
    runFor(20);
    EXPECT_TRUE(take().empty());
}

TEST_F(RootDetection, ReleasingTheWholeChordStopsTheRootAfterTheReleaseDelay) {
    holdChord({60, 64, 67});
    take();
    for (uint8_t note : {60, 64, 67}) noteOff(1, note);
    runFor(14);
    EXPECT_TRUE(take().empty());
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(36, 2, 1015)}));
}

TEST_F(RootDetection, TheRootNoteStopsWhenTheLatchLetsTheChordGo) {
    config.chordLatchMode = 3;
    config.chordLatchCC = 69;
    apply();
    controlChange(1, 69, 127);
    holdChord({57, 60, 64});
    for (uint8_t note : {57, 60, 64}) noteOff(1, note);
    runFor(20);
    take();

    controlChange(1, 69, 0);
    controlChange(1, 69, 127);

    EXPECT_EQ(take(), (std::vector<Sent>{off(45, 2, 1020)}));
}

TEST_F(RootDetection, TheOctaveSettingPlacesTheRootNoteAndClampsItToTheMidiRange) {
    const struct {
        int8_t octave;
        uint8_t note;
    } cases[] = {{-1, 0}, {-2, 0}, {4, 60}, {9, 120}, {10, 127}};
    for (const auto& c : cases) {
        config.rootDetectOctave = c.octave;
        config.rootDetectCCEnabled = false;
        apply();
        take();
        holdChord({60, 64, 67});
        EXPECT_EQ(take(), (std::vector<Sent>{on(c.note, 80, 2, 1000)})) << int(c.octave);
        for (uint8_t note : {60, 64, 67}) noteOff(1, note);
        runFor(20);
        take();
        midi.now = 1000;
    }
}

TEST_F(RootDetection, StaysSilentWhenSwitchedOff) {
    config.rootDetectEnabled = false;
    apply();
    holdChord({60, 64, 67});
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace padchorus::test

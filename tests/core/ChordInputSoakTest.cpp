#include <cstdlib>
#include <random>
#include <set>

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kChord = 1;
constexpr uint8_t kTranspose = 16;

constexpr uint8_t kDrums = 10;

struct SoakCase {
    const char* name;
    uint8_t latchMode;
    uint16_t debounceMs;
    DurationMode padMode;
};

constexpr PadAction kPadActions[] = {
    PadAction::POSITION, PadAction::PLAY_ALL, PadAction::UPSTROKE_ALL, PadAction::DOWNSTROKE_ALL,
    PadAction::UP,       PadAction::DOWN,     PadAction::RANDOM,       PadAction::VELOCITY_STRUM};

// Random chord playing with passthrough, a mirror, root detection, transposition keys and
// pad hits.
class ChordInputSoak : public CoreTest, public ::testing::WithParamInterface<SoakCase> {
protected:
    void configure() {
        config.chordLatchMode = GetParam().latchMode;
        config.chordDebounceMs = GetParam().debounceMs;
        config.chordPassthroughEnabled = true;
        config.chordPassthroughChannel = 4;
        config.transposeChannel = kTranspose;
        ControllerConfig& mirror = addDrumController(5, 6);
        mirror.actionCategory = ActionCategory::CHORD_MIRROR;
        mirror.noteRangeMin = 48;
        mirror.noteRangeMax = 71;
        config.rootDetectEnabled = true;
        ControllerConfig& drums = addDrumController(kDrums, 3, GetParam().padMode);
        uint8_t note = 36;
        for (PadAction action : kPadActions) {
            PadConfig* pad = addPad(drums, "Pad", note++, action, 2, 1);
            pad->octave = OctaveShift::UP_1;
            pad->octaveProbability = 60;
            pad->approachThreshold = 50;
        }
        apply();
    }

    void step(std::mt19937& random) {
        const int kind = static_cast<int>(random() % 11);
        if (kind < 4) {
            const uint8_t note = static_cast<uint8_t>(48 + random() % 25);
            noteOn(kChord, note, static_cast<uint8_t>(1 + random() % 127));
            held.insert(note);
        } else if (kind < 7 && !held.empty()) {
            auto it = held.begin();
            std::advance(it, static_cast<long>(random() % held.size()));
            noteOff(kChord, *it);
            held.erase(it);
        } else if (kind == 7) {
            const uint8_t key = static_cast<uint8_t>(40 + random() % 40);
            if (transposeKeys.count(key) != 0) {
                noteOff(kTranspose, key);
                transposeKeys.erase(key);
            } else {
                noteOn(kTranspose, key);
                transposeKeys.insert(key);
            }
        } else if (kind == 8) {
            engine.core.latchController(random() % 2 == 0 ? 0 : 127);
        } else if (kind == 9) {
            const uint8_t pad = static_cast<uint8_t>(36 + random() % 8);
            if (pads.count(pad) != 0) {
                noteOff(kDrums, pad);
                pads.erase(pad);
            } else {
                noteOn(kDrums, pad, static_cast<uint8_t>(1 + random() % 127));
                pads.insert(pad);
            }
        } else {
            runFor(random() % 40);
        }
    }

    void letEverythingGo() {
        for (uint8_t note : held) noteOff(kChord, note);
        for (uint8_t key : transposeKeys) noteOff(kTranspose, key);
        for (uint8_t pad : pads) noteOff(kDrums, pad);
        engine.core.latchController(0);
        // Long enough for a seven-note GATE strum started by the last hit to finish.
        runFor(500);
    }

    void playRandomly(unsigned seed) {
        std::mt19937 random(seed);
        engine.core.seedRandom(seed);
        held.clear();
        transposeKeys.clear();
        pads.clear();
        for (int i = 0; i < 400; ++i) step(random);
    }

    std::set<uint8_t> held;
    std::set<uint8_t> transposeKeys;
    std::set<uint8_t> pads;
};

// Whatever happened, once every key and pad is up (and the momentary latch pedal too)
// nothing may still sound and the chord must be empty.
class UnlatchedSoak : public ChordInputSoak {};

TEST_P(UnlatchedSoak, LeavesNothingSoundingOnceEveryKeyIsUp) {
    configure();
    for (unsigned seed = 1; seed <= 25; ++seed) {
        playRandomly(seed);
        letEverythingGo();
        ASSERT_EQ(soundingNotes(), std::vector<std::string>{}) << "seed " << seed;
        ASSERT_TRUE(engine.chordSet.empty()) << "seed " << seed;
    }
}

// An always-on latch keeps the last chord sounding by design; the next new chord must
// then leave nothing of the earlier ones behind.
class LatchedSoak : public ChordInputSoak {};

TEST_P(LatchedSoak, LeavesOnlyTheNextNewChordSounding) {
    configure();
    for (unsigned seed = 1; seed <= 25; ++seed) {
        playRandomly(seed);
        letEverythingGo();
        uint8_t fresh = 127;
        while (engine.chordSet.contains(fresh)) --fresh;
        noteOn(kChord, fresh);
        runFor(100);
        const int pitchClass = fresh % 12;
        ASSERT_EQ(soundingNotes(),
                  (std::vector<std::string>{"2:" + std::to_string(36 + pitchClass) + "@PadChorus",
                                            "4:" + std::to_string(fresh) + "@PadChorus",
                                            "6:" + std::to_string(48 + pitchClass) + "@PadChorus"}))
            << "seed " << seed;
        noteOff(kChord, fresh);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChordInput, UnlatchedSoak,
    ::testing::Values(SoakCase{"latch off", 0, 0, DurationMode::PASSTHROUGH},
                      SoakCase{"latch off with debounce", 0, 20, DurationMode::GATE},
                      SoakCase{"momentary latch", 2, 0, DurationMode::EXPRESSIVE},
                      SoakCase{"momentary latch with debounce", 2, 20, DurationMode::PASSTHROUGH}),
    [](const auto& info) { return caseName(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ChordInput, LatchedSoak,
                         ::testing::Values(SoakCase{"always on", 1, 0, DurationMode::GATE},
                                           SoakCase{"always on with debounce", 1, 20,
                                                    DurationMode::EXPRESSIVE}),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace padchorus::test

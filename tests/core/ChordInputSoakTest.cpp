#include <random>
#include <set>

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

constexpr uint8_t kChord = 1;
constexpr uint8_t kTranspose = 16;

struct SoakCase {
    const char* name;
    uint8_t latchMode;
    uint16_t debounceMs;
};

// Random chord playing with passthrough, a mirror and transposition keys. Whatever happened,
// once every key is up (and the momentary latch pedal too) nothing the chord started may
// still sound and the chord must be empty.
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
        apply();
    }

    void step(std::mt19937& random) {
        const int kind = static_cast<int>(random() % 10);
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
        } else {
            runFor(random() % 40);
        }
    }

    void letEverythingGo() {
        for (uint8_t note : held) noteOff(kChord, note);
        for (uint8_t key : transposeKeys) noteOff(kTranspose, key);
        engine.core.latchController(0);
        runFor(300);
    }

    std::vector<std::string> soundingChordOutputs() const {
        std::vector<std::string> sounding;
        for (const std::string& note : soundingNotes()) {
            if (note.rfind("4:", 0) == 0 || note.rfind("6:", 0) == 0) sounding.push_back(note);
        }
        return sounding;
    }

    std::set<uint8_t> held;
    std::set<uint8_t> transposeKeys;
};

TEST_P(ChordInputSoak, LeavesNothingSoundingOnceEveryKeyIsUp) {
    configure();
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 random(seed);
        held.clear();
        transposeKeys.clear();
        for (int i = 0; i < 400; ++i) step(random);
        letEverythingGo();
        ASSERT_EQ(soundingChordOutputs(), std::vector<std::string>{}) << "seed " << seed;
        ASSERT_TRUE(engine.chordSet.empty()) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(ChordInput, ChordInputSoak,
                         ::testing::Values(SoakCase{"latch off", 0, 0},
                                           SoakCase{"latch off with debounce", 0, 20},
                                           SoakCase{"momentary latch", 2, 0},
                                           SoakCase{"momentary latch with debounce", 2, 20}),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace padchorus::test

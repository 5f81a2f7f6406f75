#pragma once

#include <vector>

#include "CoreFixture.h"

namespace padchorus::test {

constexpr uint8_t kChord = 1;  // the default chord channel
constexpr uint8_t kPassthrough = 4;
constexpr uint8_t kDrums = 10;
constexpr uint8_t kPadOut = 3;
constexpr uint8_t kTranspose = 16;

// Chord passthrough on channel 4, latch off, no debounce, unless a test says otherwise.
class ChordInput : public CoreTest {
protected:
    ChordInput() {
        config.chordLatchMode = 0;
        config.chordPassthroughEnabled = true;
        config.chordPassthroughChannel = kPassthrough;
        apply();
    }

    void press(uint8_t note, uint8_t velocity = 100) { noteOn(kChord, note, velocity); }
    void release(uint8_t note) { noteOff(kChord, note); }
    void pedal(uint8_t value) { engine.core.latchController(value); }

    std::vector<int> chord() const {
        const ChordSet& set = engine.chordSet;
        return std::vector<int>(set.notes, set.notes + set.size);
    }

    // A drum pad on channel 10 that plays the lowest chord tone on channel 3.
    void addPositionPad(DurationMode mode = DurationMode::PASSTHROUGH) {
        addPad(addDrumController(kDrums, kPadOut, mode), "Pad", 38, PadAction::POSITION, 1, 1);
    }

    ControllerConfig& addMirror(uint8_t rangeMin, uint8_t rangeMax) {
        ControllerConfig& mirror = addDrumController(5, 6);
        mirror.actionCategory = ActionCategory::CHORD_MIRROR;
        mirror.noteRangeMin = rangeMin;
        mirror.noteRangeMax = rangeMax;
        return mirror;
    }

    void enableRootDetection() {
        config.rootDetectEnabled = true;
        config.rootDetectChannel = 2;
        config.rootDetectOctave = 2;
    }
};

}  // namespace padchorus::test

#include "BassVoices.h"
#include "ChordExpansion.h"
#include "ChordInput.h"
#include "ChordOutputs.h"
#include "NoteLifetimes.h"
#include "RootDetection.h"

namespace padchorus {

namespace {

constexpr uint8_t kLatchMomentary = 2;
constexpr uint8_t kLatchToggle = 3;
constexpr uint8_t kPedalDownFrom = 64;
constexpr uint8_t kPedalUpBelow = 20;
// A pedal lifted briefly, as when the foot changes position, keeps the latch.
constexpr uint32_t kLatchReleaseDelayMs = 200;

}  // namespace

void ChordInput::latchController(uint8_t value) {
    readClock();
    ChordInputState& state = state_;
    const bool wasDown = state.latchPedalDown != 0;
    if (value >= kPedalDownFrom) state.latchPedalDown = 1;
    if (value < kPedalUpBelow) state.latchPedalDown = 0;
    const bool down = state.latchPedalDown != 0;
    if (config().chordLatchMode == kLatchMomentary) {
        if (down) {
            state.latchReleaseTime = 0;
            state.latchOn = true;
        } else if (state.latchOn && state.latchReleaseTime == 0) {
            const uint32_t releaseAt = now() + kLatchReleaseDelayMs;
            // 0 stands for "no release scheduled".
            state.latchReleaseTime = releaseAt != 0 ? releaseAt : 1;
        }
    } else if (config().chordLatchMode == kLatchToggle) {
        if (down && !wasDown) state.latchOn = !state.latchOn;
        if (!state.latchOn) unlatchChord();
    }
}

void ChordInput::serviceLatchRelease(uint32_t now) {
    ChordInputState& state = state_;
    if (state.latchReleaseTime == 0 || static_cast<int32_t>(now - state.latchReleaseTime) < 0) {
        return;
    }
    state.latchReleaseTime = 0;
    if (!state.latchOn) return;
    state.latchOn = false;
    unlatchChord();
}

void ChordInput::unlatchChord() {
    parts_.outputs->chordOutputsAllOff();
    chord().clear();
    parts_.expansion->forgetAllExpansionNotes();
    // A chord being collected under the latch would otherwise become the unlatched chord,
    // with released keys still in it.
    discardDebounceWindow();
    parts_.lifetimes->releaseAll();
    // The keys went up while latched, so no key release will end a pedal bass note or the
    // root note.
    parts_.bassVoices->releasePedal();
    parts_.root->update();
    state_.latchedChordComplete = false;
}

}  // namespace padchorus

#include "ChordExpansion.h"

#include <cstring>

#include "ChordInput.h"
#include "ChordOutputs.h"

namespace padchorus {

namespace {

bool isChordTypeAction(PadAction action) {
    return action >= PadAction::CHORD_BYPASS && action <= PadAction::CHORD_ITER4_DOWN;
}

int actionOffset(PadAction action, PadAction first) {
    return static_cast<int>(action) - static_cast<int>(first);
}

// Steps an iterator pad pair's position one type up or down, wrapping at both ends.
uint8_t stepSequence(uint8_t& position, int sequence, bool up) {
    const uint8_t length = kChordTypeSequences[sequence].length;
    if (up) {
        position = static_cast<uint8_t>((position + 1) % length);
    } else {
        position =
            static_cast<uint8_t>(position == 0 || position >= length ? length - 1 : position - 1);
    }
    return kChordTypeSequences[sequence].types[position];
}

}  // namespace

ChordExpansion::ChordExpansion(CoreContext& context, ChordOutputs& outputs, ChordInput& input)
    : CorePart(context), outputs_(outputs), input_(input) {}

void ChordExpansion::selectChordType(uint8_t type) {
    if (type >= kChordTypeCount) type = kChordTypeOff;
    if (type == types_.currentType) return;
    types_.currentType = type;
    if (config().chordExpandLiveUpdate && !chord().empty()) input_->revoiceChord();
}

void ChordExpansion::chordTypePad(uint8_t note, const ControllerConfig& controller) {
    if (!config().chordExpandEnabled) return;
    const int count = controller.padCount < 0          ? 0
                      : controller.padCount > kMaxPads ? kMaxPads
                                                       : controller.padCount;
    for (int i = 0; i < count; ++i) {
        const PadConfig& pad = controller.pads[i];
        if (pad.note != note || !isChordTypeAction(pad.action)) continue;
        if (pad.action <= PadAction::CHORD_QUARTAL) {
            selectChordType(
                static_cast<uint8_t>(actionOffset(pad.action, PadAction::CHORD_BYPASS)));
        } else {
            const int offset = actionOffset(pad.action, PadAction::CHORD_ITER1_UP);
            const int sequence = offset / 2;
            const bool up = offset % 2 == 0;
            selectChordType(stepSequence(types_.sequencePosition[sequence], sequence, up));
        }
        return;
    }
}

void ChordExpansion::expandNote(uint8_t note, uint8_t velocity) {
    if (note >= kNotes) return;
    forgetExpansionNotes(note);
    const ChordType& type = kChordTypes[types_.currentType % kChordTypeCount];
    for (int k = 0; k < type.intervalCount; ++k) {
        const int expansion = note + type.intervals[k];
        if (expansion > 127 || expansion == note) continue;
        const uint8_t added = static_cast<uint8_t>(expansion);
        chord().add(added);
        added_[note][k] = added;
        outputs_->chordOutputOn(added, velocity);
    }
}

bool ChordExpansion::isExpansionOfAnotherNote(uint8_t note, uint8_t ignoredKey) const {
    for (int key = 0; key < kNotes; ++key) {
        if (key == ignoredKey || key == note) continue;
        for (uint8_t added : added_[key]) {
            if (added == note) return true;
        }
    }
    return false;
}

void ChordExpansion::forgetExpansionNotes(uint8_t note) {
    std::memset(added_[note], kNoNote, sizeof(added_[note]));
}

// Called wherever the chord is emptied or moved as a whole: an expansion remembered for a
// key that no longer owns it would keep a later key's own note in the chord as "needed".
void ChordExpansion::forgetAllExpansionNotes() {
    std::memset(added_, kNoNote, sizeof(added_));
}

// A moved note keeps its moved expansions, so that the chord-off of a looped note, which
// arrives transposed too, still takes them out of the chord.
void ChordExpansion::moveWithChord(int d) {
    uint8_t moved[kNotes][kMaxChordIntervals];
    std::memset(moved, kNoNote, sizeof(moved));
    for (int key = 0; key < kNotes; ++key) {
        const int to = key + d;
        if (to < 0 || to > 127) continue;
        for (int k = 0; k < kMaxChordIntervals; ++k) {
            const int added = added_[key][k];
            if (added == kNoNote || added + d < 0 || added + d > 127) continue;
            moved[to][k] = static_cast<uint8_t>(added + d);
        }
    }
    std::memcpy(added_, moved, sizeof(moved));
}

void ChordExpansion::reset() {
    types_ = ChordTypeState{};
    forgetAllExpansionNotes();
}

}  // namespace padchorus

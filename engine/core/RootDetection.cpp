#include "RootDetection.h"

#include "LooperLink.h"

namespace padchorus {

namespace {

constexpr int kPitchClasses = 12;
constexpr int kMaxThirds = 6;
constexpr uint8_t kRootVelocity = 80;

// How many thirds can be stacked on root inside the chord, trying the minor third first.
int stackedThirds(const bool (&present)[kPitchClasses], int root) {
    bool visited[kPitchClasses] = {};
    visited[root] = true;
    int current = root;
    int score = 0;
    for (int step = 0; step < kMaxThirds; ++step) {
        const int minor = (current + 3) % kPitchClasses;
        const int major = (current + 4) % kPitchClasses;
        if (present[minor] && !visited[minor]) {
            current = minor;
        } else if (present[major] && !visited[major]) {
            current = major;
        } else {
            break;
        }
        visited[current] = true;
        ++score;
    }
    return score;
}

}  // namespace

uint8_t chordRoot(const ChordSet& chord) {
    if (chord.size <= 0) return 0;
    if (chord.size < 3) return static_cast<uint8_t>(chord.notes[0] % kPitchClasses);
    bool present[kPitchClasses] = {};
    for (int i = 0; i < chord.size && i < ChordSet::kMaxNotes; ++i) {
        present[chord.notes[i] % kPitchClasses] = true;
    }
    int root = -1;
    int best = -1;
    for (int candidate = 0; candidate < kPitchClasses; ++candidate) {
        if (!present[candidate]) continue;
        const int score = stackedThirds(present, candidate);
        if (score > best) {
            best = score;
            root = candidate;
        }
    }
    return static_cast<uint8_t>(root);
}

void RootDetection::update() {
    if (!config().rootDetectEnabled) return;
    if (chord().empty()) {
        stopRootNote();
        return;
    }
    const uint8_t root = chordRoot(chord());
    int note = 12 * config().rootDetectOctave + root + 12;
    if (note < 0) note = 0;
    if (note > 127) note = 127;
    if (note != note_) sendRootNote(static_cast<uint8_t>(note), root);
}

// A loop that records the chord input plays its chord back through the core, which names the
// root again; a recorded root note would then sound twice and end once.
bool RootDetection::recordsRootNote() const {
    return !looper_->replaying() && !looper_->recordsChordInput();
}

void RootDetection::sendRootNote(uint8_t note, uint8_t root) {
    stopRootNote();
    output().noteOn(note, kRootVelocity, config().rootDetectChannel, config().rootDetectDevice);
    if (recordsRootNote()) looper_->recordNoteOn(note, kRootVelocity, config().rootDetectChannel);
    if (config().rootDetectCCEnabled) {
        output().controlChange(config().rootDetectCC, root, config().rootDetectCCChannel,
                               config().rootDetectDevice);
    }
    note_ = note;
}

void RootDetection::stopRootNote() {
    if (note_ == kNoNote) return;
    output().noteOff(note_, 0, config().rootDetectChannel, config().rootDetectDevice);
    if (recordsRootNote()) looper_->recordNoteOff(note_, config().rootDetectChannel);
    note_ = kNoNote;
}

}  // namespace padchorus

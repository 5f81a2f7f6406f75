#include "BassVoice.h"
#include "BassVoices.h"
#include "EngineCore.h"
#include "NoteLifetimes.h"
#include "NoteMath.h"
#include "Pads.h"

namespace padchorus {

namespace {

constexpr int kNoChordNote = -1;
constexpr uint8_t kAlternateRandom = 8;
constexpr uint8_t kAlternateAllNotes = 9;

// The draws come in a fixed order, so a seeded run repeats exactly.
int drawOctave(PadRandom& random, int octaves) {
    return random.below(2) == 0 ? 12 * octaves : -12 * octaves;
}

// Up to 50 the probability is the chance of a one-octave jump; above 50 every hit jumps,
// and (2p - 100) % of the hits jump two octaves.
int octaveJump(PadRandom& random, uint8_t probability) {
    if (probability == 0) return 0;
    if (probability <= 50) {
        if (random.below(100) >= probability) return 0;
        return drawOctave(random, 1);
    }
    if (random.below(100) < 2 * probability - 100) return drawOctave(random, 2);
    return drawOctave(random, 1);
}

int byPosition(const ChordSet& chord, int position) {
    if (position < 1 || position > chord.size) return kNoChordNote;
    return chord.notes[position - 1];
}

int withFallback(const ChordSet& chord, int position, int alternate) {
    if (chord.empty()) return kNoChordNote;
    int note = byPosition(chord, position);
    if (note != kNoChordNote) return note;
    if (alternate == 0) return kNoChordNote;
    note = byPosition(chord, alternate);
    return note != kNoChordNote ? note : chord.notes[0];
}

int iteratorUp(ChordSet& chord) {
    if (chord.empty()) return kNoChordNote;
    chord.iteratorIndex = (chord.iteratorIndex + 1) % chord.size;
    return chord.notes[chord.iteratorIndex];
}

int iteratorDown(ChordSet& chord) {
    if (chord.empty()) return kNoChordNote;
    chord.iteratorIndex = (chord.iteratorIndex - 1 + chord.size) % chord.size;
    return chord.notes[chord.iteratorIndex];
}

// Never the same chord tone twice in a row, unless the chord has only one.
int randomPick(PadRandom& random, ChordSet& chord) {
    if (chord.empty()) return kNoChordNote;
    if (chord.size == 1) return chord.notes[0];
    int index;
    do {
        index = random.below(chord.size);
    } while (index == chord.lastRandomPick);
    chord.lastRandomPick = index;
    return chord.notes[index];
}

// One pad hit: queues notes for the controller's output with the hit as their source.
class PadHit {
public:
    PadHit(NoteLifetimes& lifetimes, PadRandom& random, const PadConfig& pad,
           const ControllerConfig& controller, uint8_t sourceNote, uint8_t sourceChannel,
           uint8_t velocity)
        : lifetimes_(lifetimes),
          random_(random),
          pad_(pad),
          controller_(controller),
          sourceNote_(sourceNote),
          sourceChannel_(sourceChannel),
          velocity_(velocity) {}

    // The pad's octave first, then the random jump, then the approach.
    void single(int note) const {
        if (note == kNoChordNote) return;
        const uint8_t shifted = octaveShift(note, pad_.octave);
        queue(approach(foldNote(shifted + octaveJump(random_, pad_.octaveProbability))));
    }

    void allNotes(const ChordSet& chord, int jump) const {
        for (int i = 0; i < chord.size; ++i) {
            queue(foldNote(octaveShift(chord.notes[i], pad_.octave) + jump));
        }
    }

    void withJump(int note) const {
        if (note == kNoChordNote) return;
        queue(
            foldNote(octaveShift(note, pad_.octave) + octaveJump(random_, pad_.octaveProbability)));
    }

    PadRandom& random() const { return random_; }

private:
    uint8_t approach(uint8_t note) const {
        const bool soft = pad_.approachThreshold != 0 && velocity_ < pad_.approachThreshold;
        return soft && note != 0 ? static_cast<uint8_t>(note - 1) : note;
    }

    void queue(uint8_t note) const {
        lifetimes_.enqueueNote(note, velocity_, controller_.outputChannel, sourceNote_,
                               sourceChannel_, controller_.durationMode, controller_.outputDevice);
    }

    NoteLifetimes& lifetimes_;
    PadRandom& random_;
    const PadConfig& pad_;
    const ControllerConfig& controller_;
    uint8_t sourceNote_;
    uint8_t sourceChannel_;
    uint8_t velocity_;
};

void playPosition(const PadHit& hit, const PadConfig& pad, ChordSet& chord) {
    if (pad.alternate == kAlternateAllNotes) {
        const int note = byPosition(chord, pad.position);
        if (note != kNoChordNote) {
            hit.single(note);
        } else {
            hit.allNotes(chord, 0);
        }
        return;
    }
    if (pad.alternate == kAlternateRandom) {
        const int note = byPosition(chord, pad.position);
        hit.single(note != kNoChordNote ? note : randomPick(hit.random(), chord));
        return;
    }
    hit.single(withFallback(chord, pad.position, pad.alternate));
}

// Harder hits play lower positions: 109..127 the lowest note, 0..17 the seventh.
int velocityPosition(uint8_t velocity) {
    return (889 - 7 * velocity) / 128 + 1;
}

}  // namespace

void Pads::playPad(const PadConfig& pad, const ControllerConfig& controller, uint8_t sourceNote,
                   uint8_t sourceChannel, uint8_t velocity) {
    if (pad.minVelocity != 0 && velocity < pad.minVelocity) return;
    const PadHit hit(*parts_.lifetimes, random_, pad, controller, sourceNote, sourceChannel,
                     velocity);
    ChordSet& chord = this->chord();
    switch (pad.action) {
        case PadAction::POSITION:
            playPosition(hit, pad, chord);
            break;
        case PadAction::PLAY_ALL:
            hit.allNotes(chord, octaveJump(random_, pad.octaveProbability));
            break;
        case PadAction::UPSTROKE_ALL:
            strum(controller, sourceNote, sourceChannel, velocity, 1, pad.octaveProbability);
            break;
        case PadAction::DOWNSTROKE_ALL:
            strum(controller, sourceNote, sourceChannel, velocity, -1, pad.octaveProbability);
            break;
        case PadAction::UP:
            hit.single(iteratorUp(chord));
            break;
        case PadAction::DOWN:
            hit.single(iteratorDown(chord));
            break;
        case PadAction::RANDOM:
            hit.single(randomPick(hit.random(), chord));
            break;
        case PadAction::VELOCITY_STRUM: {
            const int position = velocityPosition(velocity);
            hit.withJump(withFallback(chord, position, position));
            break;
        }
        case PadAction::PANIC:
            parts_.core->panic();
            break;
        default:
            if (isBassPadAction(pad.action)) handToBassVoice(pad, controller, velocity);
            break;
    }
}

void Pads::handToBassVoice(const PadConfig& pad, const ControllerConfig& controller,
                           uint8_t velocity) {
    for (int i = 0; i < kMaxControllers; ++i) {
        if (&config().controllers[i] != &controller) continue;
        if (BassVoice* voice = parts_.bassVoices->at(i)) {
            voice->bassHit(velocity, pad.action, pad.octave, pad.approachThreshold);
        }
        return;
    }
}

// The pad's fixed octave and approach do not apply to strums.
void Pads::strum(const ControllerConfig& controller, uint8_t sourceNote, uint8_t sourceChannel,
                 uint8_t velocity, int direction, uint8_t octaveProbability) {
    if (chord().empty()) return;
    // The new strum replaces the rest of an unfinished one.
    parts_.lifetimes->endUnfinishedStrums();
    const int jump = octaveJump(random_, octaveProbability);
    const int size = chord().size < kStrumSlots ? chord().size : kStrumSlots;
    StrumStep steps[kStrumSlots];
    for (int i = 0; i < size; ++i) {
        const int index = direction > 0 ? i : size - 1 - i;
        steps[i] = StrumStep{now() + static_cast<uint32_t>(i) * config().strumDelayMs,
                             foldNote(chord().notes[index] + jump),
                             velocity,
                             controller.outputChannel,
                             sourceNote,
                             sourceChannel,
                             controller.durationMode,
                             1,
                             controller.outputDevice};
    }
    parts_.lifetimes->startStrum(steps, size);
}

}  // namespace padchorus

#include "BassVoice.h"

#include "DeviceMatch.h"
#include "EngineCore.h"
#include "Looper.h"
#include "NoteMath.h"
#include "RootDetection.h"

namespace padchorus {

namespace {

constexpr uint8_t kFollowVelocity = 64;

// Every pitch class lands in 40..51 (E2 to D#3), where a bass line sits.
uint8_t bassRegister(int note) {
    const int pitchClass = note % 12;
    return static_cast<uint8_t>(pitchClass >= 4 ? 36 + pitchClass : 48 + pitchClass);
}

// One semitone per hit towards the target; on reaching it the line drops to the semitone
// above the octave below and climbs again.
uint8_t semitoneStep(uint8_t previous, uint8_t target) {
    if (previous == kNoNote) return target;
    if (previous < target) return static_cast<uint8_t>(previous + 1);
    if (previous > target) return static_cast<uint8_t>(previous - 1);
    return target < 11 ? 0 : static_cast<uint8_t>(target - 11);
}

uint8_t wholeStep(uint8_t previous, uint8_t target) {
    if (previous == kNoNote) return target;
    if (previous < target)
        return static_cast<uint8_t>(previous + 2 < target ? previous + 2 : target);
    if (previous > target)
        return static_cast<uint8_t>(previous - 2 > target ? previous - 2 : target);
    return target < 11 ? 0 : static_cast<uint8_t>(target - 11);
}

bool reached(uint32_t now, uint32_t time) {
    return static_cast<int32_t>(now - time) >= 0;
}

bool isPhraseAction(PadAction action) {
    return action == PadAction::BASS_WALKING_PHRASE_DIATONIC ||
           action == PadAction::BASS_WALKING_PHRASE_CHROMATIC;
}

}  // namespace

void BassVoice::attachBassVoice(const ControllerConfig& controller, const ChordSet& chord,
                                MidiInterface& output) {
    stopNote();
    controller_ = &controller;
    chord_ = &chord;
    output_ = &output;
    previousStep_ = kNoNote;
    soundingNote_ = kNoNote;
    timed_ = false;
    lastHit_ = 0;
}

void BassVoice::bassHit(uint8_t velocity, PadAction action, OctaveShift octave,
                        uint8_t approachThreshold) {
    if (!output_ || chord_->empty()) return;
    const uint32_t now = output_->millis();
    if (action == PadAction::BASS_PEDAL) {
        playPedal(velocity, octave);
    } else {
        const uint8_t step = chooseStep(action, velocity, now);
        if (step != kNoNote) playHit(step, velocity, octave, approachThreshold, action, now);
    }
    lastHit_ = now;
}

// The next note of the line in the bass register, before the pad's octave and approach.
uint8_t BassVoice::chooseStep(PadAction action, uint8_t velocity, uint32_t now) {
    const uint8_t rootNote = bassRegister(root());
    if (isPhraseAction(action) && now - lastHit_ > controller_->bassPhraseTimeoutMs) {
        previousStep_ = kNoNote;
    }
    uint8_t step = rootNote;
    switch (action) {
        case PadAction::BASS_ROOT_FIFTH:
            step = fifthNext_ ? bassRegister(root() + 7) : rootNote;
            fifthNext_ = fifthNext_ ? 0 : 1;
            break;
        case PadAction::BASS_WALKING_DIATONIC:
        case PadAction::BASS_WALKING_PHRASE_DIATONIC:
            step = nextTone(previousStep_);
            break;
        case PadAction::BASS_WALKING_CHROMATIC:
        case PadAction::BASS_WALKING_PHRASE_CHROMATIC:
            step = semitoneStep(previousStep_, rootNote);
            break;
        case PadAction::BASS_WALKING_THIRDS_DIATONIC:
            step = nextTone(nextTone(previousStep_));
            break;
        case PadAction::BASS_WALKING_THIRDS_CHROMATIC:
            step = wholeStep(previousStep_, rootNote);
            break;
        case PadAction::BASS_VELOCITY_POSITION: {
            // Soft hits reach higher chord tones: position 1 at full velocity.
            const int position = (127 - (velocity & 127)) * chord_->size / 128;
            step = bassRegister(chord_->notes[position < chord_->size ? position : 0]);
            break;
        }
        default:
            break;
    }
    return step;
}

void BassVoice::playHit(uint8_t step, uint8_t velocity, OctaveShift octave,
                        uint8_t approachThreshold, PadAction action, uint32_t now) {
    uint8_t note = octaveShift(step, octave);
    if (approachThreshold != 0 && velocity < approachThreshold && note != 0) --note;
    startNote(note, velocity);
    const DurationMode mode = controller_->durationMode;
    timed_ = mode != DurationMode::PASSTHROUGH;
    endTime_ = now + controller_->bassNoteDurationMs;
    previousStep_ = step;
    if (action == PadAction::BASS_ROOT_FIFTH && mode != DurationMode::PASSTHROUGH) {
        timed_ = false;
        heldUntilChordRelease_ = true;
    }
}

void BassVoice::playPedal(uint8_t velocity, OctaveShift octave) {
    const uint8_t step = bassRegister(root());
    startNote(octaveShift(step, octave), velocity);
    heldUntilChordRelease_ = controller_->durationMode != DurationMode::PASSTHROUGH;
    timed_ = false;
    previousStep_ = step;
}

void BassVoice::bassFollowChord() {
    if (!output_) return;
    // Phrase lines carry on across chord changes; every other line restarts on the root.
    if (!hasPhrasePad()) previousStep_ = kNoNote;
    fifthNext_ = 0;
    // An emptied chord has no root to move to; the note ends by its own rule.
    if (soundingNote_ == kNoNote || chord_->empty() ||
        controller_->durationMode == DurationMode::PASSTHROUGH) {
        return;
    }
    const uint8_t rootNote = bassRegister(root());
    if (rootNote == soundingNote_) return;
    startNote(rootNote, kFollowVelocity);
    previousStep_ = rootNote;
    timed_ = true;
    endTime_ = output_->millis() + controller_->bassNoteDurationMs;
}

void BassVoice::bassStop() {
    stopNote();
}

void BassVoice::bassReleasePedal() {
    if (heldUntilChordRelease_ && soundingNote_ != kNoNote) stopNote();
}

void BassVoice::bassTick() {
    if (!output_ || soundingNote_ == kNoNote || !timed_) return;
    if (reached(output_->millis(), endTime_)) stopNote();
}

void BassVoice::yieldPitch(uint8_t note, uint8_t channel, const char* device) {
    if (soundingNote_ == note && soundingChannel_ == channel && samePort(device, nullptr)) {
        stopNote();
    }
}

// The one way a note starts: the previous one always stops first, so the voice stays
// monophonic, and so does any other note of this pitch on the channel.
void BassVoice::startNote(uint8_t note, uint8_t velocity) {
    stopNote();
    const uint8_t channel = controller_->outputChannel;
    if (core_) core_->endSoundingPitch(note, channel, nullptr);
    output_->noteOn(note, velocity, channel, nullptr);
    output_->flush();
    if (looper_) looper_->recordNoteOn(note, velocity, channel);
    soundingNote_ = note;
    soundingChannel_ = channel;
}

void BassVoice::stopNote() {
    heldUntilChordRelease_ = false;
    if (!output_ || soundingNote_ == kNoNote) return;
    output_->noteOff(soundingNote_, 0, soundingChannel_, nullptr);
    output_->flush();
    if (looper_) looper_->recordNoteOff(soundingNote_, soundingChannel_);
    soundingNote_ = kNoNote;
    timed_ = false;
}

bool BassVoice::hasPhrasePad() const {
    for (int i = 0; i < controller_->padCount && i < kMaxPads; ++i) {
        if (isPhraseAction(controller_->pads[i].action)) return true;
    }
    return false;
}

uint8_t BassVoice::root() const {
    return chordRoot(*chord_);
}

// The chord tone whose pitch class lies the fewest semitones above the previous step's,
// in the bass register; the root when there is none.
uint8_t BassVoice::nextTone(uint8_t previous) const {
    if (chord_->empty()) return kNoNote;
    if (previous != kNoNote) {
        int best = -1;
        int bestDistance = 12;
        for (int i = 0; i < chord_->size; ++i) {
            const int distance = (chord_->notes[i] % 12 - previous % 12 + 12) % 12;
            if (distance >= 1 && distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        if (best >= 0) return bassRegister(chord_->notes[best]);
    }
    return bassRegister(root());
}

}  // namespace padchorus

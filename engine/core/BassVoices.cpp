#include "BassVoices.h"

#include "BassVoice.h"

namespace padchorus {

void BassVoices::clear() {
    for (BassVoice*& voice : voices_) voice = nullptr;
}

void BassVoices::set(int controllerIndex, BassVoice* voice) {
    if (controllerIndex < 0 || controllerIndex >= kMaxControllers) return;
    voices_[controllerIndex] = voice;
}

void BassVoices::followChord() {
    for (BassVoice* voice : voices_) {
        if (voice) voice->bassFollowChord();
    }
}

void BassVoices::releasePedal() {
    for (BassVoice* voice : voices_) {
        if (voice) voice->bassReleasePedal();
    }
}

void BassVoices::stopAll() {
    for (BassVoice* voice : voices_) {
        if (voice) voice->bassStop();
    }
}

void BassVoices::yieldPitch(uint8_t note, uint8_t channel, const char* outputDevice) {
    for (BassVoice* voice : voices_) {
        if (voice) voice->yieldPitch(note, channel, outputDevice);
    }
}

}  // namespace padchorus

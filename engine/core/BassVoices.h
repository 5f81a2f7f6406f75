#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

class BassVoice;

// The bass voices of the controllers, by controller index, as the core reaches them: the host
// owns the voices and fills the slots after every apply; an empty slot is skipped.
class BassVoices {
public:
    void clear();
    void set(int controllerIndex, BassVoice* voice);
    BassVoice* at(int controllerIndex) const { return voices_[controllerIndex]; }

    void followChord();
    void releasePedal();
    void stopAll();
    // Every voice sounding this pitch on this port and channel lets go of it.
    void yieldPitch(uint8_t note, uint8_t channel, const char* outputDevice);

private:
    BassVoice* voices_[kMaxControllers] = {};
};

}  // namespace padchorus

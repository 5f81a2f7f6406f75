#pragma once

#include <cstdint>

namespace padchorus {

// MIDI messages lost on their way through the engine since it was created, by where they
// were lost. Each is a flood the engine could not keep up with; none may go uncounted.
struct MidiLossCounts {
    uint64_t noteQueue = 0;   // pad notes: more in one millisecond than the note queue holds
    uint64_t inputQueue = 0;  // incoming messages that waited for the busy engine
    uint64_t output = 0;      // outgoing messages: a port's queue or cycle buffer was full

    uint64_t total() const { return noteQueue + inputQueue + output; }
    bool operator==(const MidiLossCounts& other) const {
        return noteQueue == other.noteQueue && inputQueue == other.inputQueue &&
               output == other.output;
    }
    bool operator!=(const MidiLossCounts& other) const { return !(*this == other); }
};

}  // namespace padchorus

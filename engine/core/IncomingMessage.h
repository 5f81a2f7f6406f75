#pragma once

#include <cstddef>
#include <cstdint>

namespace padchorus {

// A channel message as the engine host sorts it. A note-on with velocity 0 is a note-off.
struct IncomingMessage {
    enum class Kind : uint8_t {
        Other,  // pitch bend, program change, system messages, anything malformed
        NoteOn,
        NoteOff,
        ControlChange,
        PolyAftertouch,
        ChannelPressure,
    };

    Kind kind = Kind::Other;
    uint8_t channel = 0;  // 1-16
    uint8_t data1 = 0;    // note, controller or pressure
    uint8_t data2 = 0;    // velocity, value or pressure; 0 for a note-off

    static IncomingMessage parse(const uint8_t* bytes, size_t size);
};

// What the MIDI trace shows for a message; type is null when it is not traced.
struct TraceFields {
    const char* type = nullptr;
    int number = 0;
    int value = 0;
};

TraceFields traceFieldsOf(const IncomingMessage& message);

}  // namespace padchorus

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace padchorus {

// One timed input of a performance: a channel message as it arrives from a port, or one of the
// editor's commands (a pad test, a panic, or a configuration saved while the music plays).
struct InputEvent {
    enum class Kind : uint8_t { Midi, Pad, Panic, ConfigChange };

    uint32_t timeMs = 0;
    Kind kind = Kind::Midi;
    uint8_t bytes[3] = {};  // status byte first; only `size` bytes are meaningful
    uint8_t size = 0;
    std::string device;  // the source port's name; empty for the program's own virtual port
    int controllerIndex = 0;
    int padIndex = 0;
    // A configuration change: the file as written in the event line, and the position of the
    // configuration read from it in the list handed to the renderer.
    std::string configPath;
    size_t configIndex = 0;
};

// One call the engine made through its MIDI output, with the values exactly as passed.
struct SentMessage {
    enum class Kind : uint8_t { NoteOn, NoteOff, ControlChange, ChannelPressure };

    uint32_t timeMs = 0;
    Kind kind = Kind::NoteOn;
    uint8_t channel = 0;
    uint8_t data1 = 0;    // note, controller number or pressure value
    uint8_t data2 = 0;    // velocity or controller value; unused for channel pressure
    uint16_t device = 0;  // index into Rendering::devices
};

// Everything the engine sent during a render. Device names are kept once each, in order of
// first use; an empty name stands for the default output.
struct Rendering {
    std::vector<SentMessage> messages;
    std::vector<std::string> devices;
    // Input events delivered to the engine: those at or before the end of the render.
    size_t eventsUsed = 0;
    // Whether the engine held a chord at any tick. Pads play only while one is held, so a
    // render without one is the commonest reason for an empty output.
    bool chordHeld = false;
    uint8_t chordChannel = 0;

    uint16_t deviceIndex(const char* name);
};

// The product's own port. A send that names no device goes there too, so an empty name and
// this one are the same output.
constexpr const char* kDefaultPortName = "PadChorus";

// The port a send reaches: its device name, or the product's port when the name is empty.
inline std::string outputPortName(const std::string& device) {
    return device.empty() ? kDefaultPortName : device;
}

// A rejected input, a bad option or an unreadable file. The message names the file and the
// line or byte offset and is shown to the user as it is.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulated clock starts here so that times before the first event are never negative.
constexpr uint32_t kClockStartMs = 100000;
// The engine compares times without wrap handling, so a render must end before the clock wraps.
constexpr uint32_t kLatestTimeMs = UINT32_MAX - kClockStartMs;

}  // namespace padchorus

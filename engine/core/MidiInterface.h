#pragma once

#include <cstdint>

namespace padchorus {

// The one door between the engine core and the outside world: every message the core
// produces leaves through here, and the core's only clock is millis().
//
// Every call happens with the host's engine lock held, from the MIDI input thread, the timer
// thread or the message thread, so implementations need no locking of their own.
// Argument order is data bytes, then channel (1-16), then device. A null or empty device
// means the default output, the virtual "PadChorus" port.
class MidiInterface {
public:
    virtual ~MidiInterface() = default;

    virtual void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) = 0;
    // The core always passes velocity 0; implementations must send a real note-off.
    virtual void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) = 0;
    virtual void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                               const char* device) = 0;
    virtual void channelPressure(uint8_t value, uint8_t channel, const char* device) = 0;
    // Monotonic milliseconds; wraps after about 49.7 days, so compare with unsigned arithmetic.
    virtual uint32_t millis() = 0;
    // End of a burst of sends; implementations that send at once do nothing here.
    virtual void flush() = 0;
};

}  // namespace padchorus

#pragma once

#include <functional>
#include <map>
#include <string>

#include "MidiPorts.h"
#include "engine/core/MidiInterface.h"

namespace padchorus {

// The core's output door onto real ports: each send looks its port up by name and writes
// the message at once. The ports belong to MidiEngine; this class only refers to them.
//
// Called with the engine lock held on the MIDI input, timer and message threads; the name
// map is replaced only under that lock, so a send never sees a half-replaced map.
class RtMidiInterface : public MidiInterface {
public:
    // std::less<> lets a send look up a C string without building a std::string.
    using OutputMap = std::map<std::string, MidiOutputPort*, std::less<>>;

    // Also lists the port under "PadChorus", the name every device setting defaults to.
    void setDefaultOutput(MidiOutputPort* output);
    // defaultOutput stays as it is.
    void setOutputs(const OutputMap& outputs);
    // Null or empty: the default output. Otherwise an exact, case-sensitive name match.
    MidiOutputPort* findOutput(const char* device) const;

    const OutputMap& outputsByName() const { return outputsByName_; }
    MidiOutputPort* defaultOutput() const { return defaultOutput_; }

    void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                       const char* device) override;
    void channelPressure(uint8_t value, uint8_t channel, const char* device) override;
    uint32_t millis() override;
    // Every send is complete when it returns, so there is nothing to push out.
    void flush() override {}

private:
    void send(const char* device, uint8_t status, uint8_t channel, const uint8_t* data,
              size_t dataSize);

    OutputMap outputsByName_;
    MidiOutputPort* defaultOutput_ = nullptr;
};

}  // namespace padchorus

#pragma once

#include <array>
#include <map>
#include <string>

#include "MidiPorts.h"
#include "config/Config.h"
#include "engine/core/MidiInterface.h"

namespace padchorus {

// The core's output door onto real ports: each send finds its port and writes the message at
// once. The ports belong to MidiEngine; this class only refers to them.
//
// The core names a port by the address of a device setting in the configuration. Each such
// setting is resolved to its port when the configuration is applied or the outputs change,
// so a send compares addresses instead of searching the ports by name; a name that was not
// resolved (or a setting that changed since) is still found by name.
//
// Called with the engine lock held on the MIDI input, timer and message threads; the name
// map and the resolved settings are replaced only under that lock, so a send never sees them
// half-replaced.
class PortSender : public MidiInterface {
public:
    // std::less<> lets a send look up a C string without building a std::string.
    using OutputMap = std::map<std::string, MidiOutputPort*, std::less<>>;

    // Where every send that names the default port goes (namesDefaultPort).
    void setDefaultOutput(MidiOutputPort* output);
    // defaultOutput stays as it is.
    void setOutputs(const OutputMap& outputs);
    // Resolves the output settings of config, which must stay where it is; they are resolved
    // again whenever the outputs change.
    void resolveDevices(const Config& config);
    // The default output for a name of the default port; otherwise an exact, case-sensitive
    // name match.
    MidiOutputPort* findOutput(const char* device) const;

    void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                       const char* device) override;
    void channelPressure(uint8_t value, uint8_t channel, const char* device) override;
    uint32_t millis() override;
    // Every send is complete when it returns, so there is nothing to push out.
    void flush() override {}

private:
    struct ResolvedSetting {
        const char* setting = nullptr;
        // What the setting said when it was resolved.
        char name[kDeviceNameSize] = {};
        MidiOutputPort* port = nullptr;
    };
    static constexpr size_t kMaxResolved = 2 + 2 * kMaxControllers;

    void resolveAgain();
    void resolve(const char* setting);
    MidiOutputPort* findByName(const char* device) const;
    void send(const char* device, uint8_t status, uint8_t channel, const uint8_t* data,
              size_t dataSize);

    OutputMap outputsByName_;
    MidiOutputPort* defaultOutput_ = nullptr;
    const Config* resolvedConfig_ = nullptr;
    std::array<ResolvedSetting, kMaxResolved> resolved_{};
    size_t resolvedCount_ = 0;
};

}  // namespace padchorus

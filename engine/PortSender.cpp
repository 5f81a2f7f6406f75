#include "PortSender.h"

#include <algorithm>
#include <cstring>

#include "MillisecondClock.h"
#include "engine/core/DeviceMatch.h"

namespace padchorus {

namespace {

uint8_t statusByte(uint8_t kind, uint8_t channel) {
    const uint8_t clamped = std::clamp<uint8_t>(channel, 1, 16);
    return static_cast<uint8_t>(kind | (clamped - 1));
}

uint8_t limited(uint8_t value) {
    return std::min<uint8_t>(value, 127);
}

}  // namespace

void PortSender::setDefaultOutput(MidiOutputPort* output) {
    defaultOutput_ = output;
    resolveAgain();
}

void PortSender::setOutputs(const OutputMap& outputs) {
    outputsByName_ = outputs;
    resolveAgain();
}

void PortSender::resolveDevices(const Config& config) {
    resolvedConfig_ = &config;
    resolveAgain();
}

// The settings the core sends to: the chord passthrough, root detection and each controller's
// output and passthrough.
void PortSender::resolveAgain() {
    resolvedCount_ = 0;
    if (resolvedConfig_ == nullptr) return;
    resolve(resolvedConfig_->chordPTDevice);
    resolve(resolvedConfig_->rootDetectDevice);
    for (const ControllerConfig& controller : resolvedConfig_->controllers) {
        resolve(controller.outputDevice);
        resolve(controller.passthroughDevice);
    }
}

void PortSender::resolve(const char* setting) {
    ResolvedSetting& entry = resolved_[resolvedCount_++];
    entry.setting = setting;
    std::strncpy(entry.name, setting, kDeviceNameSize - 1);
    entry.name[kDeviceNameSize - 1] = '\0';
    entry.port = findByName(setting);
}

MidiOutputPort* PortSender::findOutput(const char* device) const {
    if (device == nullptr || device[0] == '\0') return defaultOutput_;
    for (size_t index = 0; index < resolvedCount_; ++index) {
        const ResolvedSetting& entry = resolved_[index];
        if (entry.setting == device && std::strncmp(entry.name, device, kDeviceNameSize) == 0)
            return entry.port;
    }
    return findByName(device);
}

MidiOutputPort* PortSender::findByName(const char* device) const {
    if (namesDefaultPort(device)) return defaultOutput_;
    const auto found = outputsByName_.find(std::string_view(device));
    return found == outputsByName_.end() ? nullptr : found->second;
}

void PortSender::send(const char* device, uint8_t status, uint8_t channel, const uint8_t* data,
                      size_t dataSize) {
    MidiOutputPort* output = findOutput(device);
    if (output == nullptr) return;
    const uint8_t message[3] = {statusByte(status, channel), data[0],
                                dataSize > 1 ? data[1] : uint8_t{0}};
    output->send(message, 1 + dataSize);
}

void PortSender::noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    const uint8_t data[2] = {static_cast<uint8_t>(note & 0x7F), limited(velocity)};
    send(device, 0x90, channel, data, 2);
}

void PortSender::noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    const uint8_t data[2] = {static_cast<uint8_t>(note & 0x7F), limited(velocity)};
    send(device, 0x80, channel, data, 2);
}

void PortSender::controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                               const char* device) {
    const uint8_t data[2] = {static_cast<uint8_t>(controller & 0x7F),
                             static_cast<uint8_t>(value & 0x7F)};
    send(device, 0xB0, channel, data, 2);
}

void PortSender::channelPressure(uint8_t value, uint8_t channel, const char* device) {
    const uint8_t data[1] = {static_cast<uint8_t>(value & 0x7F)};
    send(device, 0xD0, channel, data, 1);
}

uint32_t PortSender::millis() {
    return millisecondCounter();
}

}  // namespace padchorus

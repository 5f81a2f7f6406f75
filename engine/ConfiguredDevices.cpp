#include "ConfiguredDevices.h"

#include <algorithm>
#include <cstring>

namespace padchorus {

namespace {

bool names(const char* setting, const std::string& portName) {
    return setting[0] != '\0' && std::strncmp(setting, portName.c_str(), kDeviceNameSize - 1) == 0;
}

template <typename Field>
bool anyControllerNames(const Config& config, Field field, const std::string& portName) {
    const int count = std::clamp(config.controllerCount, 0, kMaxControllers);
    for (int index = 0; index < count; ++index) {
        if (names(field(config.controllers[index]), portName)) return true;
    }
    return false;
}

}  // namespace

bool configNamesInput(const Config& config, const std::string& portName) {
    return names(config.chordInputDevice, portName) ||
           names(config.transposeInputDevice, portName) ||
           names(config.looperInputDevice, portName) ||
           anyControllerNames(
               config, [](const ControllerConfig& c) { return c.inputDevice; }, portName);
}

bool configNamesOutput(const Config& config, const std::string& portName) {
    return names(config.chordPTDevice, portName) || names(config.rootDetectDevice, portName) ||
           anyControllerNames(
               config, [](const ControllerConfig& c) { return c.outputDevice; }, portName) ||
           anyControllerNames(
               config, [](const ControllerConfig& c) { return c.passthroughDevice; }, portName);
}

}  // namespace padchorus

#include "DeviceMatch.h"

#include <cstring>

namespace padchorus {

namespace {

constexpr size_t kDeviceNameCompare = 63;

bool hasName(const char* device) {
    return device != nullptr && device[0] != '\0';
}

}  // namespace

bool isProductPortName(const char* portName) {
    return portName != nullptr && std::strstr(portName, kProductPortName) != nullptr;
}

bool namesDefaultPort(const char* device) {
    return !hasName(device) || isProductPortName(device);
}

const char* sourceDeviceName(const char* portName) {
    return namesDefaultPort(portName) ? nullptr : portName;
}

bool portFilterAccepts(const char* setting, const char* sourceDevice) {
    return !hasName(setting) || samePort(setting, sourceDevice);
}

// An empty input setting parks the controller: unlike an empty output, it names no port.
bool acceptsDevice(const ControllerConfig& controller, const char* sourceDevice) {
    return hasName(controller.inputDevice) && samePort(controller.inputDevice, sourceDevice);
}

// Equal names are compared first: it is the common case on the output path, and it needs no
// search for the product name.
bool samePort(const char* device, const char* other) {
    if (device == other) return true;
    if (hasName(device) && hasName(other) && std::strncmp(device, other, kDeviceNameCompare) == 0) {
        return true;
    }
    return namesDefaultPort(device) && namesDefaultPort(other);
}

}  // namespace padchorus

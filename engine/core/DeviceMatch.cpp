#include "DeviceMatch.h"

#include <cstring>
#include <string>

namespace padchorus {

namespace {

constexpr size_t kVirtualPortPrefix = std::char_traits<char>::length(kProductPortName);
constexpr size_t kDeviceNameCompare = 63;

bool hasName(const char* device) {
    return device != nullptr && device[0] != '\0';
}

bool namesVirtualPort(const char* setting) {
    return std::strncmp(setting, kProductPortName, kVirtualPortPrefix) == 0;
}

}  // namespace

bool isProductPortName(const char* portName) {
    return portName != nullptr && std::strstr(portName, kProductPortName) != nullptr;
}

const char* sourceDeviceName(const char* portName) {
    return hasName(portName) && !isProductPortName(portName) ? portName : nullptr;
}

bool portFilterAccepts(const char* setting, const char* sourceDevice) {
    if (setting[0] == '\0') return true;
    if (namesVirtualPort(setting)) return !hasName(sourceDevice);
    return hasName(sourceDevice) && std::strncmp(setting, sourceDevice, kDeviceNameCompare) == 0;
}

bool acceptsDevice(const ControllerConfig& controller, const char* sourceDevice) {
    if (hasName(sourceDevice)) {
        return std::strncmp(controller.inputDevice, sourceDevice, kDeviceNameCompare) == 0;
    }
    return namesVirtualPort(controller.inputDevice);
}

bool samePort(const char* device, const char* other) {
    const char* left = hasName(device) ? device : kProductPortName;
    const char* right = hasName(other) ? other : kProductPortName;
    return left == right || std::strncmp(left, right, kDeviceNameCompare) == 0;
}

}  // namespace padchorus

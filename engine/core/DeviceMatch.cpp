#include "DeviceMatch.h"

#include <cstring>

namespace padchorus {

namespace {

constexpr char kVirtualPortName[] = "PadChorus";
constexpr size_t kVirtualPortPrefix = sizeof(kVirtualPortName) - 1;
constexpr size_t kDeviceNameCompare = 63;

bool hasName(const char* device) {
    return device != nullptr && device[0] != '\0';
}

bool namesVirtualPort(const char* setting) {
    return std::strncmp(setting, kVirtualPortName, kVirtualPortPrefix) == 0;
}

}  // namespace

bool isProductPortName(const char* portName) {
    return portName != nullptr && std::strstr(portName, kVirtualPortName) != nullptr;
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
    const char* left = hasName(device) ? device : kVirtualPortName;
    const char* right = hasName(other) ? other : kVirtualPortName;
    return left == right || std::strncmp(left, right, kDeviceNameCompare) == 0;
}

}  // namespace padchorus

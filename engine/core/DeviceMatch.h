#pragma once

#include "config/Config.h"

namespace padchorus {

// The name of the program's own virtual ports, and the device every setting names by default.
constexpr const char* kProductPortName = kDefaultDeviceName;

// Input filter of the global device settings (chord input, transpose input, looper input):
// empty accepts everything, a "PadChorus..." setting accepts only the program's own port
// (a message without a source name), anything else must equal the source name.
bool portFilterAccepts(const char* setting, const char* sourceDevice);

// Ports whose name holds "PadChorus" are the program's own (or another instance's): they are
// never opened, and a message from one counts as coming from the program's own port.
bool isProductPortName(const char* portName);

// The device name the core sees for a message from this port: null for the program's own
// ports or a port without a name, the port's name otherwise.
const char* sourceDeviceName(const char* portName);

// Whether a controller listens to a message from this source. An empty inputDevice matches
// nothing, so a controller can be parked without disabling it.
bool acceptsDevice(const ControllerConfig& controller, const char* sourceDevice);

// Whether two output names reach the same port; null, empty and "PadChorus" all name the
// default output.
bool samePort(const char* device, const char* other);

}  // namespace padchorus

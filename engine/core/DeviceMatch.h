#pragma once

#include "config/Config.h"

namespace padchorus {

// The name of the program's own virtual ports, and the device every setting names by default.
constexpr const char* kProductPortName = kDefaultDeviceName;

// Ports whose name holds "PadChorus" are the program's own (or another instance's): they are
// never opened, and a message from one counts as coming from the program's own port.
bool isProductPortName(const char* portName);

// The one rule for "the default port", whatever names it: a device setting, the device a send
// names, the port a message came from. No name at all, or a name of the program's own ports
// (isProductPortName). Such a port is never opened, so a setting that names one could reach
// nothing else: it means the program's own virtual port.
bool namesDefaultPort(const char* device);

// Input filter of the global device settings (chord input, transpose input, looper input):
// empty accepts everything, a setting naming the default port accepts only messages from the
// program's own port, anything else must equal the source name.
bool portFilterAccepts(const char* setting, const char* sourceDevice);

// The device name the core sees for a message from this port: null for the default port,
// the port's name otherwise.
const char* sourceDeviceName(const char* portName);

// Whether a controller listens to a message from this source. An empty inputDevice matches
// nothing, so a controller can be parked without disabling it.
bool acceptsDevice(const ControllerConfig& controller, const char* sourceDevice);

// Whether two device names reach the same port: both the default port, or the same name.
bool samePort(const char* device, const char* other);

}  // namespace padchorus

#pragma once

#include <string>

#include "config/Config.h"

namespace padchorus {

// Whether a device setting of the configuration names this port, which the engine then opens
// although it is not hardware. Names compare as settings do: exactly, over the first 63 bytes.
//
// Inputs: each controller's input device and the chord, transpose and looper inputs. Outputs:
// each controller's output and passthrough device, the chord passthrough and root detection.
bool configNamesInput(const Config& config, const std::string& portName);
bool configNamesOutput(const Config& config, const std::string& portName);

}  // namespace padchorus

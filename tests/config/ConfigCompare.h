#pragma once

#include <string>
#include <vector>

#include "config/Config.h"

namespace padchorus::testing {

// Every meaningful field that differs between two models, as readable paths such as
// "controllers[1].pads[3].octave". Records beyond a list's count are not compared.
std::vector<std::string> configDifferences(const Config& expected, const Config& actual);

}  // namespace padchorus::testing

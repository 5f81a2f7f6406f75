#pragma once

#include <string>
#include <vector>

#include "DeviceMatch.h"

namespace padchorus {

struct ListedPort {
    std::string name;
    bool online = false;  // whether the engine holds the port open right now
};

// The device list the editor page shows: one line of JSON, the product's own ports first and
// always online, then every other port in the given (system) order.
std::string deviceListJson(const std::vector<ListedPort>& inputs,
                           const std::vector<ListedPort>& outputs);

}  // namespace padchorus

#include "DeviceListJson.h"

#include <nlohmann/json.hpp>

namespace padchorus {

namespace {

// Port names come from the system as bytes; invalid UTF-8 is replaced rather than thrown on.
std::string jsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string entries(const std::vector<ListedPort>& ports) {
    std::string text = "{\"name\":\"PadChorus\",\"online\":true}";
    for (const ListedPort& port : ports) {
        if (isProductPortName(port.name.c_str())) continue;
        text += ",{\"name\":" + jsonString(port.name) +
                ",\"online\":" + (port.online ? "true" : "false") + "}";
    }
    return text;
}

}  // namespace

std::string deviceListJson(const std::vector<ListedPort>& inputs,
                           const std::vector<ListedPort>& outputs) {
    return "{\"inputs\":[" + entries(inputs) + "],\"outputs\":[" + entries(outputs) + "]}";
}

}  // namespace padchorus

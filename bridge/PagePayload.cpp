#include "PagePayload.h"

#include <cmath>
#include <limits>

namespace padchorus {

PagePayload parsePagePayload(const std::string& text) {
    PagePayload payload = PagePayload::parse(text, nullptr, false);
    if (!payload.is_object()) return PagePayload::object();
    return payload;
}

std::string textField(const PagePayload& payload, const char* name) {
    const auto found = payload.find(name);
    if (found == payload.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

int numberField(const PagePayload& payload, const char* name) {
    const auto found = payload.find(name);
    if (found == payload.end() || !found->is_number()) return 0;
    const double value = std::trunc(found->get<double>());
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

std::string payloadText(const PagePayload& payload) {
    return payload.dump(-1, ' ', false, PagePayload::error_handler_t::replace);
}

}  // namespace padchorus

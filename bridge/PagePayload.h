#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Reading and writing page payloads. A payload is one JSON object; fields are read by name,
// and a missing or mistyped field reads as empty text or 0, so no payload from the page can
// make a request fail halfway.
namespace padchorus {

using PagePayload = nlohmann::ordered_json;

// The payload in the text, or an empty object when the text is not a JSON object.
PagePayload parsePagePayload(const std::string& text);

std::string textField(const PagePayload& payload, const char* name);

// Whole numbers; fractions are cut toward zero and values beyond int are clamped.
int numberField(const PagePayload& payload, const char* name);

// Compact JSON text; bytes that are not UTF-8 (a device name from a driver) are replaced
// rather than throwing.
std::string payloadText(const PagePayload& payload);

}  // namespace padchorus

#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace padchorus {

using Json = nlohmann::ordered_json;

// The nesting allowed in a configuration document: ten levels of objects and arrays.
constexpr size_t kConfigNestingLimit = 10;

// Parses the first JSON value in text[0..length) into out; text after a complete value is
// ignored. Fails on empty or malformed text, invalid UTF-8, or more than nestingLimit nested
// objects and arrays. Never throws on bad input; out is unspecified after a failure.
bool parseJsonValue(const char* text, size_t length, size_t nestingLimit, Json& out);

}  // namespace padchorus

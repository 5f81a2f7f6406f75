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

// A place in a text, counted from 1 as editors count: lines end at '\n', columns count
// characters (UTF-8 sequences), not bytes.
struct TextPosition {
    size_t line = 0;
    size_t column = 0;
};

// Where parseJsonValue stops on a malformed text: the character the parser could not take
// (the end of the text for a cut-off document). Line 0 when the text parses, or fails with
// no place to name (empty, or nested too deep).
TextPosition findJsonSyntaxError(const char* text, size_t length, size_t nestingLimit);

}  // namespace padchorus

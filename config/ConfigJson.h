#pragma once

#include <cstddef>

#include "Config.h"

namespace padchorus {

// Capacity every caller gives writeConfigJson; the document itself may use 2 bytes less.
constexpr size_t kConfigJsonCapacity = 65536;

// Writes config as one line of compact JSON followed by a zero byte. Returns false when the
// document would need more than capacity - 2 bytes; the buffer content is then unusable.
// Call with the engine lock held.
bool writeConfigJson(const Config& config, char* buffer, size_t capacity);

// Lays a zero-terminated JSON text over config. Returns false, with config untouched, when the
// text is not well-formed JSON (empty, malformed, invalid UTF-8, nested deeper than ten
// levels); any well-formed text is read with per-key fallbacks and counts as success.
// Call with the engine lock held and rebuild the engine from config after a success.
bool readConfigJson(Config& config, const char* text);

// The same for a text of known length that need not be zero-terminated.
bool readConfigJson(Config& config, const char* text, size_t length);

}  // namespace padchorus

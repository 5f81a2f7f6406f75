#pragma once

#include <cstddef>
#include <string>

#include "Config.h"

namespace padchorus {

// Config as one line of compact JSON. Every model the reader can produce is written, however
// full its tables (the largest is about 370 KB), so a configuration in use can always be
// saved and shown. Allocates: call it on a snapshot, never on the MIDI or timer threads.
std::string writeConfigJson(const Config& config);

// The spaces per nesting level of the configuration file.
constexpr int kConfigFileIndent = 2;

// The same document as the configuration file holds it, for reading and editing by hand: one
// member or array element per line, indented, keys in the same order, ending in a line end.
std::string writeConfigFileJson(const Config& config);

// Lays a zero-terminated JSON text over config. Returns false, with config untouched, when the
// text is not well-formed JSON (empty, malformed, invalid UTF-8, nested deeper than ten
// levels); any well-formed text is read with per-key fallbacks and counts as success.
// Reads into the record it is given and takes no lock: the engine host reads into a copy and
// swaps it in under its lock.
bool readConfigJson(Config& config, const char* text);

// The same for a text of known length that need not be zero-terminated.
bool readConfigJson(Config& config, const char* text, size_t length);

}  // namespace padchorus

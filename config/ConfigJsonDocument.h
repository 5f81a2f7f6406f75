#pragma once

#include "Config.h"
#include "JsonParse.h"

namespace padchorus {

// The configuration document as a JSON value, for callers that add to it (a preset's "_meta").
// Its text fields may end in a broken UTF-8 sequence: print it with the ignore error handler.
Json configJsonDocument(const Config& config);

}  // namespace padchorus

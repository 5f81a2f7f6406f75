#pragma once

#include "Config.h"
#include "JsonTextWriter.h"

namespace padchorus {

// The configuration document with its object still open, for callers that add members (a
// preset's "_meta") before closing it with endObject. indent 0 gives the compact form.
JsonTextWriter configDocumentWriter(int indent, const Config& config);

}  // namespace padchorus

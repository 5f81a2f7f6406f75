#pragma once

#include "config/Config.h"

namespace padchorus::testing {

// The largest model the reader can produce: every table full and every text at its byte
// limit, made of characters the writer must escape. Half the controllers route control
// changes and half convert notes, so both kinds of rule table are written full.
void fillMaximalConfig(Config& config);

}  // namespace padchorus::testing

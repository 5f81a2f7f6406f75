#include "EngineCore.h"

namespace padchorus {

void EngineCore::handleControlChange(uint8_t, uint8_t, uint8_t, const char*) {}

}  // namespace padchorus

#include "EngineCore.h"

namespace padchorus {

void EngineCore::dispatchPadAction(const PadConfig&, const ControllerConfig&, uint8_t, uint8_t,
                                   uint8_t) {}
void EngineCore::strum(const ControllerConfig&, uint8_t, uint8_t, uint8_t, int, uint8_t) {}

}  // namespace padchorus

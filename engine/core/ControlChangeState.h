#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

// Per-controller memory of the control-change transformers.
struct ControlChangeState {
    uint8_t ccStrumLastNote[kMaxControllers] = {};
    const char* ccStrumLastDevice[kMaxControllers] = {};
    // Per controller, so that two CC_STRUM controllers sweeping together each stop their
    // previous tone on the channel it was sent on.
    uint8_t ccStrumLastChannel[kMaxControllers] = {};
    uint8_t strumVolume[kMaxControllers] = {};
    // Kept across configuration applies on purpose: the volume CC is not resent on a reload.
    uint8_t conversionVolume[kMaxControllers] = {};
    uint8_t routerToggle[kMaxControllers][kMaxCCRoutes] = {};
};

}  // namespace padchorus

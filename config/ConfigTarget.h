#pragma once

#include "Config.h"

namespace padchorus {

// What plays the configuration in use (the engine), as the configuration layer sees it.
// Message thread only.
class ConfigTarget {
public:
    virtual ~ConfigTarget() = default;

    // The configuration in use. Only the message thread changes it, so it may read it
    // without the engine lock.
    virtual const Config& configuration() const = 0;
    // Puts next in use; the target decides how much of the change must be heard.
    virtual void changeConfiguration(const Config& next) = 0;
};

}  // namespace padchorus

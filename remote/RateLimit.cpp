#include "RateLimit.h"

#include <algorithm>

namespace padchorus {

RateLimit::RateLimit(double perSecond, double burst)
    : perSecond_(perSecond), burst_(burst), tokens_(burst) {
    clock_.start();
}

bool RateLimit::take() {
    const qint64 now = clock_.nsecsElapsed();
    const double seconds = static_cast<double>(now - last_) / 1e9;
    last_ = now;
    tokens_ = std::min(burst_, tokens_ + seconds * perSecond_);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

}  // namespace padchorus

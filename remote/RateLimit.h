#pragma once

#include <QElapsedTimer>

namespace padchorus {

// A token bucket: up to burst events at once, then perSecond on average. Message thread.
class RateLimit {
public:
    RateLimit(double perSecond, double burst);

    // Takes one event's token; false when the rate is exceeded.
    bool take();

private:
    double perSecond_;
    double burst_;
    double tokens_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

}  // namespace padchorus

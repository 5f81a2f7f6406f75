#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>

#include "RateLimit.h"

namespace padchorus {

// Token checks for addresses that have not yet shown the right token share one budget for the
// whole server, so guesses spread over many addresses (every 127.x address of this machine,
// a whole network) are slowed as much as guesses from one. An address that has shown the
// right token is checked without the budget, so a flood of guesses does not lock out the
// browser that is already editing. Message thread only.
class TokenGuessBudget {
public:
    static constexpr double kChecksPerSecond = 10;
    static constexpr double kCheckBurst = 100;

    TokenGuessBudget();

    // Takes one check from the budget unless the address is already known; false when the
    // budget is spent.
    bool mayCheck(const QHostAddress& peer);
    void passed(const QHostAddress& peer);

private:
    RateLimit checks_;
    QSet<QString> known_;
};

}  // namespace padchorus

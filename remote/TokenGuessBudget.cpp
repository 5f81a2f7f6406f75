#include "TokenGuessBudget.h"

namespace padchorus {

namespace {

constexpr qsizetype kMaxKnownAddresses = 256;

}  // namespace

TokenGuessBudget::TokenGuessBudget() : checks_(kChecksPerSecond, kCheckBurst) {}

bool TokenGuessBudget::mayCheck(const QHostAddress& peer) {
    return known_.contains(peer.toString()) || checks_.take();
}

void TokenGuessBudget::passed(const QHostAddress& peer) {
    if (known_.size() >= kMaxKnownAddresses) known_.clear();
    known_.insert(peer.toString());
}

}  // namespace padchorus

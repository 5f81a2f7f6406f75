#include "RefusalLog.h"

#include <cstdio>

namespace padchorus {

namespace {

// Bounds the memory a flood from many addresses can take; only entries older than a minute
// are forgotten, unless every one is recent.
constexpr size_t kMaxRemembered = 1024;

}  // namespace

RefusalLog::RefusalLog() {
    clock_.start();
}

void RefusalLog::refused(const QHostAddress& peer, const QString& reason) {
    write(QStringLiteral("refused %1: %2").arg(peer.toString(), reason));
}

void RefusalLog::disconnected(const QHostAddress& peer, const QString& reason) {
    write(QStringLiteral("disconnected %1: it %2").arg(peer.toString(), reason));
}

void RefusalLog::write(const QString& line) {
    const qint64 now = clock_.elapsed();
    const auto found = lastWritten_.find(line);
    if (found != lastWritten_.end() && now - found->second < kRepeatAfterMs) return;
    if (lastWritten_.size() >= kMaxRemembered) {
        for (auto entry = lastWritten_.begin(); entry != lastWritten_.end();) {
            entry = now - entry->second >= kRepeatAfterMs ? lastWritten_.erase(entry) : ++entry;
        }
        if (lastWritten_.size() >= kMaxRemembered) lastWritten_.clear();
    }
    lastWritten_[line] = now;
    std::fprintf(stderr, "padchorus: remote editor %s\n", line.toLocal8Bit().constData());
}

}  // namespace padchorus

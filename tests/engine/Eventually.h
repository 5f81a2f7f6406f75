#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

namespace padchorus::test {

// Waits until pred holds or timeoutMs have passed, keeping the Qt event loop turning
// (device-list and port checks, reports) meanwhile.
inline bool eventually(const std::function<bool()>& pred, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

}  // namespace padchorus::test

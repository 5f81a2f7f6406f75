#pragma once

#include <atomic>

#include "engine/EngineTimer.h"

namespace padchorus::test {

// A timer the test steps itself, so a test decides when the engine ticks instead of sleeping
// and hoping the real timer ran.
class ManualTimer : public EngineTimer {
public:
    void startTimer(int, TimerClient& client) override { client_ = &client; }
    void stopTimer() override { client_ = nullptr; }
    void wakeUp() override { ++wakeUps_; }

    // The test's thread: one step, as the timer thread would run it. False when stopped.
    bool tick() {
        if (client_ == nullptr) return false;
        client_->timerTick();
        return true;
    }
    bool running() const { return client_ != nullptr; }
    int wakeUps() const { return wakeUps_.load(); }

private:
    TimerClient* client_ = nullptr;
    std::atomic<int> wakeUps_{0};
};

}  // namespace padchorus::test

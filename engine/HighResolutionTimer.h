#pragma once

#include <semaphore.h>

#include <atomic>
#include <thread>

#include "EngineTimer.h"

namespace padchorus {

// A periodic step on its own thread, paced by absolute deadlines so that slow steps do not
// make the period drift. The thread asks for real-time priority and runs at normal priority
// when the system refuses.
class HighResolutionTimer : public EngineTimer {
public:
    HighResolutionTimer();
    ~HighResolutionTimer() override;
    HighResolutionTimer(const HighResolutionTimer&) = delete;
    HighResolutionTimer& operator=(const HighResolutionTimer&) = delete;

    // After a step whose client allows idling, the thread sleeps this long at most.
    static constexpr long kIdleWaitMs = 50;

    void setRealtimePriority(int priority) override { realtimePriority_ = priority; }
    void startTimer(int periodMs, TimerClient& client) override;
    // Never from the client's step.
    void stopTimer() override;
    void wakeUp() override;

private:
    void run(int periodMs, TimerClient& client);
    void drainWakeUps();

    std::atomic<bool> running_{false};
    int realtimePriority_;
    sem_t wakeUps_;
    std::thread thread_;
};

}  // namespace padchorus

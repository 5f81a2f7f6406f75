#pragma once

namespace padchorus {

// What a timer drives: the engine's 1 ms step.
class TimerClient {
public:
    virtual ~TimerClient() = default;
    // Timer thread. Waits for the engine lock (which is priority-inheriting and only ever
    // held briefly) and runs one step.
    virtual void timerTick() = 0;
    // Timer thread, for timers that must never wait, such as one driven by a JACK process
    // callback: runs the step only if the engine lock is free at once and returns whether it
    // ran. A skipped step is made up by the next one, which sends everything then due.
    virtual bool tryTimerTick() = 0;
    // Timer thread, right after each step: true lets the timer sleep until wakeUp() or a
    // long idle period instead of one period.
    virtual bool mayIdle() { return false; }
};

// The clock that drives the engine's step. The engine owns one; the default is
// HighResolutionTimer, a real-time thread; tests substitute one they step by hand.
class EngineTimer {
public:
    virtual ~EngineTimer() = default;
    // Message thread, before startTimer: the SCHED_FIFO priority of a timer thread; 0 runs it at
    // normal priority. Timers without a thread of their own ignore it.
    virtual void setRealtimePriority(int priority) { (void)priority; }
    // Message thread. Restarts the timer when it is already running.
    virtual void startTimer(int periodMs, TimerClient& client) = 0;
    // Message thread. Returns once no step runs any more and none will start.
    virtual void stopTimer() = 0;
    // Any thread, real-time safe: the next step runs at once instead of at its deadline.
    virtual void wakeUp() = 0;
};

}  // namespace padchorus

#include "MidiEngine.h"

#include <ctime>

#include "HighResolutionTimer.h"
#include "MillisecondClock.h"

namespace padchorus {

namespace {

constexpr int kTimerPeriodMs = 1;
constexpr int kLossCheckMs = 1000;

std::unique_ptr<EngineTimer> orDefaultTimer(std::unique_ptr<EngineTimer> timer) {
    if (timer) return timer;
    return std::make_unique<HighResolutionTimer>();
}

}  // namespace

MidiEngine::MidiEngine(std::unique_ptr<MidiPortSystem> ports, std::unique_ptr<EngineTimer> timer)
    : ports_(std::move(ports)),
      deviceListConnection_(*ports_, [this] { handleDeviceChange(); }),
      reports_([this](const Report& report) { deliverReport(report); }),
      timer_(orDefaultTimer(std::move(timer))) {
    state_.core.setPadActivityObserver(&padReporter_);
    refreshTimer_.setSingleShot(true);
    QObject::connect(&refreshTimer_, &QTimer::timeout, [this] { finishRefresh(); });
    lossTimer_.setInterval(kLossCheckMs);
    QObject::connect(&lossTimer_, &QTimer::timeout, [this] { checkLostMessages(); });
}

MidiEngine::~MidiEngine() {
    // No device-change handler may rescan ports while they are being torn down.
    deviceListConnection_.cancel();
    stop();
}

void MidiEngine::start() {
    if (running_) return;
    state_.core.seedRandom(static_cast<uint32_t>(std::time(nullptr)));
    loadConfigAtStart();
    createVirtualPorts();
    rescanDevices();
    applyConfiguration();
    running_ = true;
    const int timerPriority = ports_->timerRealtimePriority();
    if (timerPriority != MidiPortSystem::kAnyTimerPriority) {
        timer_->setRealtimePriority(timerPriority);
    }
    timer_->startTimer(kTimerPeriodMs, ticker_);
    lossTimer_.start();
}

// Inputs close before the all-notes-off: a note that arrived after it could otherwise start
// a note that nothing ever ends. The timer stops before it too, so no step sends after it.
void MidiEngine::stop() {
    if (!running_) return;
    running_ = false;
    refreshTimer_.stop();
    lossTimer_.stop();
    closeInputs();
    timer_->stopTimer();
    {
        std::lock_guard<EngineLock> guard(lock_);
        DeferredMessage unhandled;
        while (deferred_.pop(unhandled)) {
        }
        state_.stopAll();
    }
    closeOutputs();
}

void MidiEngine::applyConfiguration() {
    std::lock_guard<EngineLock> guard(lock_);
    state_.applyConfiguration(output_);
    output_.resolveDevices(state_.config);
}

void MidiEngine::panic() {
    {
        std::lock_guard<EngineLock> guard(lock_);
        state_.core.panic();
    }
    timer_->wakeUp();
}

void MidiEngine::testPad(int controllerIndex, int padIndex) {
    {
        std::lock_guard<EngineLock> guard(lock_);
        state_.testPad(controllerIndex, padIndex);
    }
    if (earlyWakeUp_) timer_->wakeUp();
}

void MidiEngine::startMidiLearn(int controllerIndex, int padIndex) {
    std::lock_guard<EngineLock> guard(lock_);
    learnControllerIndex_ = controllerIndex;
    learnPadIndex_ = padIndex;
}

void MidiEngine::cancelMidiLearn() {
    std::lock_guard<EngineLock> guard(lock_);
    learnControllerIndex_ = -2;
    learnPadIndex_ = -1;
}

void MidiEngine::setMidiTraceEnabled(bool enabled) {
    std::lock_guard<EngineLock> guard(lock_);
    traceEnabled_ = enabled;
    if (enabled) traceStartMs_ = millisecondCounter();
}

// Messages that waited for the lock go first: they arrived before this step's deadline.
void MidiEngine::tick() {
    drainDeferredMessages();
    state_.tick();
    idleAfterTick_ = earlyWakeUp_ && !state_.needsTick();
}

void MidiEngine::Ticker::timerTick() {
    std::lock_guard<EngineLock> guard(engine_.lock_);
    engine_.tick();
}

bool MidiEngine::Ticker::tryTimerTick() {
    std::unique_lock<EngineLock> guard(engine_.lock_, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    engine_.tick();
    return true;
}

bool MidiEngine::Ticker::mayIdle() {
    return engine_.idleAfterTick_;
}

}  // namespace padchorus

#include "MidiEngine.h"

#include <cstdlib>
#include <ctime>

#include "MillisecondClock.h"

namespace padchorus {

namespace {

constexpr int kTimerPeriodMs = 1;
constexpr uint8_t kTestPadVelocity = 100;

}  // namespace

MidiEngine::MidiEngine(std::unique_ptr<MidiPortSystem> ports)
    : ports_(std::move(ports)), deviceListConnection_(*ports_, [this] { handleDeviceChange(); }) {}

MidiEngine::~MidiEngine() {
    // No device-change handler may rescan ports while they are being torn down.
    deviceListConnection_.cancel();
    stop();
}

void MidiEngine::start() {
    if (running_) return;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    loadConfigAtStart();
    createVirtualPorts();
    rescanDevices();
    applyConfiguration();
    running_ = true;
    const int timerPriority = ports_->timerRealtimePriority();
    if (timerPriority != MidiPortSystem::kAnyTimerPriority) setRealtimePriority(timerPriority);
    startTimer(kTimerPeriodMs);
}

void MidiEngine::stop() {
    if (!running_) return;
    running_ = false;
    stopTimer();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        state_.stopAll();
    }
    closeAllPorts();
}

void MidiEngine::setOnDeviceChange(DeviceChangeCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    onDeviceChange_ = std::move(callback);
}

void MidiEngine::setOnMidiLearn(MidiLearnCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    onMidiLearn_ = std::move(callback);
}

void MidiEngine::setOnMidiTrace(MidiTraceCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    onMidiTrace_ = std::move(callback);
}

void MidiEngine::setOnPadActivity(PadActivityCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    onPadActivity_ = std::move(callback);
}

void MidiEngine::setOnConfigLoadError(ConfigLoadErrorCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    onConfigLoadError_ = std::move(callback);
}

void MidiEngine::applyConfiguration() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    state_.applyConfiguration(output_);
}

void MidiEngine::panic() {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        state_.core.panic();
    }
    // A panic restarts a stopped loop, which the timer may be sleeping through.
    wakeUp();
}

void MidiEngine::testPad(int controllerIndex, int padIndex) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        state_.core.triggerPad(controllerIndex, padIndex, kTestPadVelocity);
    }
    if (earlyWakeUp_) wakeUp();
}

void MidiEngine::startMidiLearn(int controllerIndex, int padIndex) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    learnControllerIndex_ = controllerIndex;
    learnPadIndex_ = padIndex;
}

void MidiEngine::cancelMidiLearn() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    learnControllerIndex_ = -2;
    learnPadIndex_ = -1;
}

void MidiEngine::setMidiTraceEnabled(bool enabled) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    traceEnabled_ = enabled;
    if (enabled) traceStartMs_ = millisecondCounter();
}

void MidiEngine::hiResTimerCallback() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handleDeferredInput();
    state_.tick();
    idleAfterTick_ = earlyWakeUp_ && !state_.needsTick();
}

}  // namespace padchorus

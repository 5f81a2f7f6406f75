#include <algorithm>
#include <cstring>

#include "MidiEngine.h"
#include "MillisecondClock.h"
#include "engine/core/DeviceMatch.h"

namespace padchorus {

namespace {

using Kind = IncomingMessage::Kind;

bool reachesCore(Kind kind) {
    return kind == Kind::NoteOn || kind == Kind::NoteOff || kind == Kind::ControlChange ||
           kind == Kind::ChannelPressure;
}

bool listensOnChannel(const ControllerConfig& controller, uint8_t channel) {
    return controller.inputChannel == 0 || controller.inputChannel == channel;
}

int controllerCountOf(const Config& config) {
    return std::clamp(config.controllerCount, 0, kMaxControllers);
}

void copyName(char (&target)[Report::kPortNameSize], const char* name) {
    std::strncpy(target, name, Report::kPortNameSize - 1);
    target[Report::kPortNameSize - 1] = '\0';
}

}  // namespace

void MidiEngine::handleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                           size_t size) {
    const IncomingMessage message = IncomingMessage::parse(bytes, size);
    {
        std::lock_guard<EngineLock> guard(lock_);
        handleLocked(message, source.name().c_str());
    }
    wakeTimerFor(message);
}

bool MidiEngine::tryHandleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                              size_t size) {
    const IncomingMessage message = IncomingMessage::parse(bytes, size);
    std::unique_lock<EngineLock> guard(lock_, std::try_to_lock);
    if (guard.owns_lock()) {
        // Messages deferred earlier go first, so a note-off never overtakes its note-on. The
        // core's tick is timed by millis(), so running it here only sends what is already due,
        // but sends it from this thread: a JACK output carries it in the cycle of the input.
        drainDeferredMessages();
        handleLocked(message, source.name().c_str());
        if (!reachesCore(message.kind)) return true;
        state_.tick();
        const bool timerWanted = idleTimerHasWorkForLater();
        // Woken while the lock is still held, the timer would only block on it.
        guard.unlock();
        if (timerWanted) timer_->wakeUp();
        return true;
    }
    DeferredMessage deferred;
    deferred.message = message;
    copyName(deferred.port, source.name().c_str());
    if (!deferred_.push(deferred)) {
        droppedDeferred_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    timer_->wakeUp();
    return true;
}

void MidiEngine::drainDeferredMessages() {
    DeferredMessage deferred;
    while (deferred_.pop(deferred)) handleLocked(deferred.message, deferred.port);
}

// Having ticked in place, the timer is woken only when it sleeps while the core now has work
// for later (a strum's further steps, a note's timed end). Waking it otherwise would find
// nothing due and hold the lock the next message of the same JACK cycle wants.
bool MidiEngine::idleTimerHasWorkForLater() const {
    return idleAfterTick_.load(std::memory_order_relaxed) && state_.needsTick();
}

// The tick runs now rather than up to 1 ms later; it is timed by millis(), so an extra tick
// only sends what is already due.
void MidiEngine::wakeTimerFor(const IncomingMessage& message) {
    if (reachesCore(message.kind) && earlyWakeUp_) timer_->wakeUp();
}

// The core decides what the message plays and reports the pads it hit; learn and trace only
// watch. Nothing here allocates: reports are fixed-size records.
void MidiEngine::handleLocked(const IncomingMessage& message, const char* portName) {
    const char* device = sourceDeviceName(portName);
    state_.dispatchMessage(message, device);
    if (message.kind == Kind::NoteOn) processMidiLearn(message, device);
    traceMessage(message, portName);
}

void MidiEngine::processMidiLearn(const IncomingMessage& message, const char* device) {
    if (learnControllerIndex_ < -1) return;
    if (learnControllerIndex_ >= 0) {
        if (learnControllerIndex_ < controllerCountOf(state_.config)) {
            const ControllerConfig& controller = state_.config.controllers[learnControllerIndex_];
            const bool matches =
                acceptsDevice(controller, device) && listensOnChannel(controller, message.channel);
            if (!matches) return;
        } else {
            learnControllerIndex_ = -2;
            learnPadIndex_ = -1;
            return;
        }
    }
    learnControllerIndex_ = -2;
    learnPadIndex_ = -1;
    if (!learnWanted_) return;
    Report report;
    report.kind = Report::Kind::MidiLearn;
    report.first = message.data1;
    reports_.post(report);
}

// The trace shows the port's full name, the program's own included.
void MidiEngine::traceMessage(const IncomingMessage& message, const char* portName) {
    if (!traceEnabled_ || !traceWanted_) return;
    const TraceFields fields = traceFieldsOf(message);
    if (fields.type == nullptr) return;
    Report report;
    report.kind = Report::Kind::MidiTrace;
    report.traceType = fields.type;
    report.channel = message.channel;
    report.first = fields.number;
    report.second = fields.value;
    report.elapsedMs = millisecondCounter() - traceStartMs_;
    copyName(report.port, portName != nullptr && portName[0] != '\0' ? portName : kProductPortName);
    reports_.post(report);
}

void MidiEngine::PadReporter::padHit(int controllerIndex, int padIndex) {
    if (!engine_.padActivityWanted_) return;
    Report report;
    report.kind = Report::Kind::PadActivity;
    report.first = controllerIndex;
    report.second = padIndex;
    engine_.reports_.post(report);
}

}  // namespace padchorus

#include <algorithm>

#include "DeviceListJson.h"
#include "MidiEngine.h"
#include "MillisecondClock.h"
#include "engine/core/DeviceMatch.h"

namespace padchorus {

namespace {

using Kind = IncomingMessage::Kind;

constexpr uint8_t kHighestZone = 3;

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

}  // namespace

// The lock is held for the whole message, report posting included; posting only enqueues.
void MidiEngine::handleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                           size_t size) {
    const IncomingMessage message = IncomingMessage::parse(bytes, size);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        handleDeferredInput();
        handleLocked(source.name().c_str(), message, bytes, size);
    }
    // The tick runs now rather than up to 1 ms later; it is timed by millis(), so an extra
    // tick only sends what is already due.
    if (reachesCore(message.kind) && earlyWakeUp_) wakeUp();
}

// Messages queued earlier go first, so a note-off never overtakes its note-on. The tick is
// timed by millis(), so running it here only sends what is already due, but sends it from this
// thread: a JACK output then carries it in the same cycle as the input that caused it.
void MidiEngine::handleIncomingMidiMessageWithoutWaiting(const MidiInputPort& source,
                                                         const uint8_t* bytes, size_t size) {
    const IncomingMessage message = IncomingMessage::parse(bytes, size);
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) {
        deferredInput_.push(source.name().c_str(), bytes, size);
        wakeUp();
        return;
    }
    handleDeferredInput();
    handleLocked(source.name().c_str(), message, bytes, size);
    if (reachesCore(message.kind)) state_.tick();
    guard.unlock();
    if (reachesCore(message.kind) && earlyWakeUp_) wakeUp();
}

void MidiEngine::handleDeferredInput() {
    deferredInput_.drain([this](const DeferredInputQueue::Entry& entry) {
        handleLocked(entry.sourceName, IncomingMessage::parse(entry.bytes, entry.size), entry.bytes,
                     entry.size);
    });
}

void MidiEngine::handleLocked(const char* sourceName, const IncomingMessage& message,
                              const uint8_t* bytes, size_t size) {
    // Messages from our own virtual input carry no device name.
    const char* device = isProductPortName(sourceName) ? nullptr : sourceName;
    state_.dispatchMessage(bytes, size, device);
    if (message.kind == Kind::NoteOn) processMidiLearn(message, device);
    traceMessage(message, sourceName);
    if (message.kind == Kind::NoteOn) reportPadActivity(message, device);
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
    if (onMidiLearn_) {
        reports_.post([callback = onMidiLearn_, note = int{message.data1}] { callback(note); });
    }
}

void MidiEngine::traceMessage(const IncomingMessage& message, const char* sourceName) {
    if (!traceEnabled_ || !onMidiTrace_) return;
    const TraceFields fields = traceFieldsOf(message);
    if (fields.type == nullptr) return;
    const uint32_t elapsed = millisecondCounter() - traceStartMs_;
    reports_.post([callback = onMidiTrace_, type = std::string(fields.type),
                   channel = int{message.channel}, number = fields.number, value = fields.value,
                   deviceAndTime = std::string(sourceName) + "|" + std::to_string(elapsed)] {
        callback(type, channel, number, value, deviceAndTime);
    });
}

void MidiEngine::reportPadActivity(const IncomingMessage& message, const char* device) {
    if (!onPadActivity_) return;
    const int count = controllerCountOf(state_.config);
    for (int index = 0; index < count; ++index) {
        const ControllerConfig& controller = state_.config.controllers[index];
        if (controller.actionCategory == ActionCategory::CC_ROUTER) continue;
        if (!acceptsDevice(controller, device)) continue;
        if (!listensOnChannel(controller, message.channel)) continue;
        uint8_t note = message.data1;
        if (controller.zoneCC != 0) {
            const uint8_t zone = state_.core.zoneForChannel(controller.inputChannel);
            note = static_cast<uint8_t>(note + std::min(zone, kHighestZone));
        }
        const int hit = findHitPad(controller, note);
        if (hit < 0) continue;
        reports_.post([callback = onPadActivity_, index, hit] { callback(index, hit); });
    }
}

// For a note-to-CC converter the "pads" are its rules.
int MidiEngine::findHitPad(const ControllerConfig& controller, uint8_t note) const {
    if (controller.actionCategory == ActionCategory::NOTE_CC_CONVERT) {
        const int rules = std::clamp(controller.noteToCCRuleCount, 0, kMaxNoteToCCRules);
        for (int rule = 0; rule < rules; ++rule) {
            if (controller.noteToCCRules[rule].inNote == note) return rule;
        }
        return -1;
    }
    const int pads = std::clamp(controller.padCount, 0, kMaxPads);
    for (int pad = 0; pad < pads; ++pad) {
        if (controller.pads[pad].note == note) return pad;
    }
    return -1;
}

}  // namespace padchorus

#include "PerformanceRun.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "DeviceMatch.h"
#include "NoteStreamChecker.h"

namespace padchorus::test {

namespace {

constexpr uint8_t kLatchAlwaysOn = 1;
constexpr uint8_t kLatchToggle = 3;
constexpr uint8_t kLooperChannel = 16;
constexpr uint8_t kStopControl = 1;
constexpr uint8_t kClearControl = 2;
constexpr uint8_t kFirstLooperCC = 80;
constexpr uint32_t kSilenceMs = 10000;

bool isLatchPedal(const Config& config, const PerformanceEvent& event) {
    const uint8_t channel =
        config.chordLatchChannel != 0 ? config.chordLatchChannel : config.chordChannel;
    return event.kind == PerformanceEvent::ControlChange && event.channel == channel &&
           event.data1 == config.chordLatchCC;
}

// Follows the pedal as the core reads it: down from 64, up below 20, a press toggles.
bool toggleLatchLeftOn(const Performance& performance) {
    bool down = false;
    bool on = false;
    for (const PerformanceEvent& event : performance.events) {
        if (!isLatchPedal(performance.config, event)) continue;
        const bool wasDown = down;
        if (event.data2 >= 64) down = true;
        if (event.data2 < 20) down = false;
        if (down && !wasDown) on = !on;
    }
    return on;
}

// A looper control is configured either as a note or as a control change; both are pressed.
void pressLooperControl(std::vector<PerformanceEvent>& events, uint32_t time, uint8_t control) {
    const auto cc = static_cast<uint8_t>(kFirstLooperCC + control);
    events.push_back({time, PerformanceEvent::NoteOn, kLooperChannel, control, 100});
    events.push_back({time, PerformanceEvent::ControlChange, kLooperChannel, cc, 127});
    events.push_back({time + 40, PerformanceEvent::NoteOff, kLooperChannel, control, 0});
    events.push_back({time + 40, PerformanceEvent::ControlChange, kLooperChannel, cc, 0});
}

// A chord is held at the hit and for as long as the hit may wait for a chord change.
constexpr uint32_t kLongestWaitMs = 16;

bool isChordToneAction(PadAction action) {
    return action == PadAction::POSITION || action == PadAction::PLAY_ALL ||
           action == PadAction::UPSTROKE_ALL || action == PadAction::DOWNSTROKE_ALL ||
           action == PadAction::UP || action == PadAction::DOWN || action == PadAction::RANDOM ||
           action == PadAction::VELOCITY_STRUM;
}

// How many chord notes a pad needs to sound: a position with no fallback is silent, as
// configured, while the chord has fewer notes.
int chordNotesNeeded(const PadConfig& pad) {
    constexpr uint8_t kNoFallback = 0;
    if (pad.action != PadAction::POSITION || pad.alternate != kNoFallback) return 1;
    return pad.position < 1 ? ChordSet::kMaxNotes + 1 : pad.position;
}

// The chord-tone pad a note-on strikes, with no zone shift in the way; null for anything else.
const ControllerConfig* padControllerStruck(const Config& config, const PerformanceEvent& event,
                                            int* notesNeeded = nullptr) {
    if (event.kind != PerformanceEvent::NoteOn || event.data2 == 0) return nullptr;
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!controller.enabled || controller.inputChannel != event.channel ||
            controller.actionCategory != ActionCategory::PADCHORUS || controller.zoneCC != 0 ||
            controller.repeatOctaves || !acceptsDevice(controller, event.device)) {
            continue;
        }
        const bool keyboard = controller.mappingMode == MappingMode::KEYBOARD_MAP;
        if (keyboard && controller.splitNote != 0 &&
            (event.data1 < controller.splitNote) == controller.splitLowChord) {
            continue;
        }
        for (int p = 0; p < controller.padCount; ++p) {
            const PadConfig& pad = controller.pads[p];
            if (pad.note == event.data1 && pad.minVelocity == 0 && isChordToneAction(pad.action)) {
                if (notesNeeded) *notesNeeded = chordNotesNeeded(pad);
                return &controller;
            }
        }
    }
    return nullptr;
}

bool strikesPanicPad(const Config& config, const PerformanceEvent& event) {
    if (event.kind != PerformanceEvent::NoteOn || event.data2 == 0) return false;
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!controller.enabled || controller.inputChannel != event.channel) continue;
        for (int p = 0; p < controller.padCount; ++p) {
            const PadConfig& pad = controller.pads[p];
            if (pad.note == event.data1 && pad.action == PadAction::PANIC) return true;
        }
    }
    return false;
}

// Where a hit may sound: its controller's output channel and port.
struct HitOutput {
    uint8_t channel;
    std::string device;
};

// The editor's pad test of a panic pad is a panic like the tray's.
bool testsPanicPad(const Config& config, const PerformanceAction& action) {
    if (action.kind != PerformanceAction::PadTest ||
        action.controllerIndex >= config.controllerCount) {
        return false;
    }
    const ControllerConfig& controller = config.controllers[action.controllerIndex];
    return action.padIndex < controller.padCount &&
           controller.pads[action.padIndex].action == PadAction::PANIC;
}

// A pad hit that must be heard: a chord with the notes its pad needs was held when it came
// and while it could wait. A hit plays with the settings of the moment it leaves the wait, so
// a save inside that time gives it a second output it may sound on.
struct ExpectedHit {
    uint32_t time;
    uint8_t inputChannel;
    uint8_t note;
    int notesNeeded;
    std::vector<HitOutput> outputs;
};

// Watches a performance for hits that must sound and for notes that start after a panic with
// no input since.
class HitAndPanicWatch {
public:
    HitAndPanicWatch(const Config& config, uint32_t endTime)
        : config_(&config), chordSizeAt_(endTime + 1, 0) {}

    // Saves replace the configuration, so hits are judged by the one the engine plays.
    void delivered(const PerformanceEvent& event, const EngineState& engine) {
        config_ = &engine.config;
        afterPanic_ = false;
        if (event.channel == kLooperChannel) looperInputs_.push_back(event.time);
        if (strikesPanicPad(*config_, event)) panics_.push_back(event.time);
        int notesNeeded = 1;
        const ControllerConfig* controller = padControllerStruck(*config_, event, &notesNeeded);
        if (!controller || engine.chordSet.size < notesNeeded) return;
        hits_.push_back({event.time,
                         event.channel,
                         event.data1,
                         notesNeeded,
                         {{controller->outputChannel, controller->outputDevice}}});
    }

    void acted(const PerformanceAction& action, size_t sentSoFar, const EngineState& engine) {
        if (action.kind == PerformanceAction::Save) followSave(action.time, engine.config);
        afterPanic_ =
            action.kind == PerformanceAction::Panic || testsPanicPad(engine.config, action);
        if (afterPanic_) {
            panics_.push_back(action.time);
            watchedFrom_ = sentSoFar;
        }
    }

    // A hit still waiting for a chord change when a save lands plays with the saved settings;
    // one that did not wait has played with the settings before it.
    void followSave(uint32_t time, const Config& saved) {
        for (ExpectedHit& hit : hits_) {
            if (time < hit.time || time > hit.time + kLongestWaitMs) continue;
            const PerformanceEvent event{time, PerformanceEvent::NoteOn, hit.inputChannel, hit.note,
                                         127};
            const ControllerConfig* controller = padControllerStruck(saved, event);
            if (!controller) continue;
            hit.outputs.push_back({controller->outputChannel, controller->outputDevice});
        }
    }

    void ticked(uint32_t t, const EngineState& engine, const std::vector<Sent>& sent) {
        chordSizeAt_[t] = engine.chordSet.size;
        if (!afterPanic_) return;
        for (size_t i = watchedFrom_; i < sent.size(); ++i) {
            if (sent[i].kind != Sent::NoteOn || isRootNote(sent[i])) continue;
            std::ostringstream text;
            text << "note-on after a panic with no input since: " << sent[i];
            faults_.push_back(text.str());
        }
        watchedFrom_ = sent.size();
    }

    // Every watched hit must start a note on its controller's output.
    std::vector<std::string> faults(const std::vector<Sent>& sent) const {
        std::vector<std::string> all = faults_;
        const uint32_t strumSpan = 7 * config_->strumDelayMs;
        for (const ExpectedHit& hit : hits_) {
            // A looper control may be its panic, which rightly drops a hit still waiting.
            if (near(looperInputs_, hit.time) || !chordHeldThrough(hit) ||
                near(panics_, hit.time)) {
                continue;
            }
            if (!startedNote(sent, hit, hit.time + kLongestWaitMs + strumSpan)) {
                std::ostringstream text;
                text << "silent hit: input ch " << int(hit.inputChannel) << " note "
                     << int(hit.note) << " at " << hit.time << " with a chord held, ch "
                     << int(hit.outputs.back().channel) << " on " << hit.outputs.back().device
                     << " started nothing";
                all.push_back(text.str());
            }
        }
        return all;
    }

private:
    bool chordHeldThrough(const ExpectedHit& hit) const {
        for (uint32_t t = hit.time; t <= hit.time + kLongestWaitMs && t < chordSizeAt_.size();
             ++t) {
            if (chordSizeAt_[t] < hit.notesNeeded) return false;
        }
        return true;
    }

    // The looper's stop inside a panic can still change the chord it replayed, and the root
    // note follows on the next tick; that one start is not yet held against the panic.
    bool isRootNote(const Sent& sent) const {
        return config_->rootDetectEnabled && sent.channel == config_->rootDetectChannel;
    }

    static bool near(const std::vector<uint32_t>& times, uint32_t time) {
        for (uint32_t other : times) {
            if (other + 4 >= time && other <= time + kLongestWaitMs) return true;
        }
        return false;
    }

    static bool startedNote(const std::vector<Sent>& sent, const ExpectedHit& hit, uint32_t until) {
        for (const Sent& message : sent) {
            if (message.kind != Sent::NoteOn || message.time < hit.time || message.time > until) {
                continue;
            }
            for (const HitOutput& output : hit.outputs) {
                if (message.channel == output.channel &&
                    samePort(message.device.c_str(), output.device.c_str())) {
                    return true;
                }
            }
        }
        return false;
    }

    const Config* config_;
    std::vector<int> chordSizeAt_;
    std::vector<ExpectedHit> hits_;
    std::vector<uint32_t> panics_;
    std::vector<uint32_t> looperInputs_;
    std::vector<std::string> faults_;
    bool afterPanic_ = false;
    size_t watchedFrom_ = 0;
};

void deliver(EngineState& engine, const PerformanceEvent& event) {
    const uint8_t status = event.kind == PerformanceEvent::NoteOn    ? 0x90
                           : event.kind == PerformanceEvent::NoteOff ? 0x80
                                                                     : 0xB0;
    const uint8_t bytes[3] = {static_cast<uint8_t>(status | ((event.channel - 1) & 15)),
                              event.data1, event.data2};
    engine.dispatchMessage(bytes, sizeof bytes, event.device);
}

void act(EngineState& engine, const Config& config, const PerformanceAction& action) {
    if (action.kind == PerformanceAction::Panic) {
        engine.core.panic();
    } else if (action.kind == PerformanceAction::Save) {
        auto next = std::make_unique<Config>(config);
        applySave(*next, action);
        engine.changeConfiguration(*next);
    } else {
        engine.core.triggerPad(action.controllerIndex, action.padIndex, 100);
    }
}

}  // namespace

void applySave(Config& config, const PerformanceAction& save) {
    const uint8_t value = save.saveValue;
    switch (save.saveChange) {
        case PerformanceAction::StrumDelay:
            config.strumDelayMs = value % 120u;
            break;
        case PerformanceAction::OutputChannel:
            if (config.controllerCount > 0) {
                config.controllers[value % config.controllerCount].outputChannel =
                    static_cast<uint8_t>(1 + value / 8 % 16);
            }
            break;
        case PerformanceAction::PassthroughChannel:
            config.chordPassthroughChannel = static_cast<uint8_t>(1 + value % 16);
            break;
        case PerformanceAction::NoteDuration:
            config.noteDurationMs = 20u + value * 4u;
            break;
        default:
            break;
    }
}

std::vector<PerformanceEvent> Performance::eventsWithEnding() const {
    std::vector<PerformanceEvent> all = events;
    pressLooperControl(all, endingAt, kStopControl);
    pressLooperControl(all, endingAt + 600, kClearControl);
    if (config.chordLatchMode == kLatchToggle && toggleLatchLeftOn(*this)) {
        const uint8_t channel =
            config.chordLatchChannel != 0 ? config.chordLatchChannel : config.chordChannel;
        all.push_back(
            {endingAt + 1200, PerformanceEvent::ControlChange, channel, config.chordLatchCC, 127});
        all.push_back(
            {endingAt + 1300, PerformanceEvent::ControlChange, channel, config.chordLatchCC, 0});
    }
    std::stable_sort(
        all.begin(), all.end(),
        [](const PerformanceEvent& a, const PerformanceEvent& b) { return a.time < b.time; });
    return all;
}

std::vector<PerformanceAction> Performance::actionsWithEnding() const {
    std::vector<PerformanceAction> all = actions;
    if (config.chordLatchMode == kLatchAlwaysOn) {
        all.push_back({endingAt + 1200, PerformanceAction::Panic});
    }
    std::stable_sort(
        all.begin(), all.end(),
        [](const PerformanceAction& a, const PerformanceAction& b) { return a.time < b.time; });
    return all;
}

uint32_t Performance::endTime() const {
    return endingAt + 1400 + kSilenceMs;
}

PerformanceOutcome playPerformance(const Performance& performance) {
    auto engine = std::make_unique<EngineState>();
    RecordingMidi midi;
    midi.now = 0;
    engine->config = performance.config;
    engine->core.seedRandom(performance.randomSeed);
    engine->applyConfiguration(midi);
    const std::vector<PerformanceEvent> events = performance.eventsWithEnding();
    const std::vector<PerformanceAction> actions = performance.actionsWithEnding();
    const uint32_t endTime = performance.endTime();
    HitAndPanicWatch watch(performance.config, endTime);
    size_t nextEvent = 0;
    size_t nextAction = 0;
    for (uint32_t t = 0; t <= endTime; ++t) {
        midi.now = t;
        for (; nextEvent < events.size() && events[nextEvent].time <= t; ++nextEvent) {
            deliver(*engine, events[nextEvent]);
            watch.delivered(events[nextEvent], *engine);
        }
        for (; nextAction < actions.size() && actions[nextAction].time <= t; ++nextAction) {
            act(*engine, performance.config, actions[nextAction]);
            watch.acted(actions[nextAction], midi.sent.size(), *engine);
        }
        engine->tick();
        watch.ticked(t, *engine, midi.sent);
    }
    NoteStreamChecker checker;
    checker.check(midi.sent);
    PerformanceOutcome outcome;
    outcome.sounding = checker.sounding();
    outcome.faults = checker.faults();
    for (const std::string& fault : watch.faults(midi.sent)) outcome.faults.push_back(fault);
    outcome.noteOns = checker.noteOns();
    outcome.sent = std::move(midi.sent);
    outcome.simulatedMs = endTime;
    return outcome;
}

}  // namespace padchorus::test

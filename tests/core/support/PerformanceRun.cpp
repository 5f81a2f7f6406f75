#include "PerformanceRun.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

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

void deliver(EngineState& engine, const PerformanceEvent& event) {
    const uint8_t status = event.kind == PerformanceEvent::NoteOn    ? 0x90
                           : event.kind == PerformanceEvent::NoteOff ? 0x80
                                                                     : 0xB0;
    const uint8_t bytes[3] = {static_cast<uint8_t>(status | ((event.channel - 1) & 15)),
                              event.data1, event.data2};
    engine.dispatchMessage(bytes, sizeof bytes, nullptr);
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
    size_t nextEvent = 0;
    size_t nextAction = 0;
    for (uint32_t t = 0; t <= endTime; ++t) {
        midi.now = t;
        for (; nextEvent < events.size() && events[nextEvent].time <= t; ++nextEvent) {
            deliver(*engine, events[nextEvent]);
        }
        for (; nextAction < actions.size() && actions[nextAction].time <= t; ++nextAction) {
            act(*engine, performance.config, actions[nextAction]);
        }
        engine->tick();
    }
    NoteStreamChecker checker;
    checker.check(midi.sent);
    PerformanceOutcome outcome;
    outcome.sounding = checker.sounding();
    outcome.faults = checker.faults();
    outcome.noteOns = checker.noteOns();
    outcome.sent = std::move(midi.sent);
    outcome.simulatedMs = endTime;
    return outcome;
}

}  // namespace padchorus::test

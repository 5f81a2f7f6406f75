/*
 * Drives the engine through a performance on a simulated millisecond clock and captures what it
 * sends. renderPerformance advances the clock and hands each due input event to deliver, which
 * routes it by kind to the engine. It then ticks the engine once per millisecond. SimulatedOutput
 * appends every send to the shared Rendering, stamped with the current time and a device index.
 * defaultDuration supplies the render length when none is given.
 */
#include "PerformanceRenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "DeviceMatch.h"
#include "EngineState.h"

namespace padchorus {

namespace {

constexpr uint32_t kReleaseTailMs = 5000;

void deliver(EngineState& engine, const InputEvent& event, const std::vector<Config>& changes) {
    switch (event.kind) {
        case InputEvent::Kind::Midi:
            engine.dispatchMessage(event.bytes, event.size, sourceDeviceName(event.device.c_str()));
            break;
        case InputEvent::Kind::Pad:
            engine.testPad(event.controllerIndex, event.padIndex);
            break;
        case InputEvent::Kind::Panic:
            engine.core.panic();
            break;
        case InputEvent::Kind::ConfigChange:
            // A configIndex outside `changes` is ignored.
            if (event.configIndex < changes.size()) {
                engine.changeConfiguration(changes[event.configIndex]);
            }
            break;
    }
}

}  // namespace

void SimulatedOutput::noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    record(SentMessage::Kind::NoteOn, channel, note, velocity, device);
}

void SimulatedOutput::noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    record(SentMessage::Kind::NoteOff, channel, note, velocity, device);
}

void SimulatedOutput::controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                                    const char* device) {
    record(SentMessage::Kind::ControlChange, channel, controller, value, device);
}

void SimulatedOutput::channelPressure(uint8_t value, uint8_t channel, const char* device) {
    // The pressure value travels in data1, and data2 is unused, matching the single data byte the
    // MIDI writer emits.
    record(SentMessage::Kind::ChannelPressure, channel, value, 0, device);
}

void SimulatedOutput::record(SentMessage::Kind kind, uint8_t channel, uint8_t data1, uint8_t data2,
                             const char* device) {
    rendering_.messages.push_back(
        {timeMs_, kind, channel, data1, data2, rendering_.deviceIndex(device)});
}

uint32_t defaultDuration(const std::vector<InputEvent>& events) {
    uint32_t last = events.empty() ? 0 : events.back().timeMs;
    // The tail is shortened so the sum never passes kLatestTimeMs: a last event at 3000 gives
    // 8000.
    return last + std::min(kReleaseTailMs, kLatestTimeMs - last);
}

Rendering renderPerformance(const Config& config, const std::vector<InputEvent>& events,
                            const RenderSettings& settings, const std::vector<Config>& changes) {
    Rendering rendering;
    SimulatedOutput output(rendering);
    // The engine state is too large for the stack.
    auto engine = std::make_unique<EngineState>();
    engine->config = config;
    engine->core.seedRandom(settings.seed);
    engine->applyConfiguration(output);

    rendering.chordChannel = config.chordChannel;
    size_t next = 0;
    for (uint32_t t = 0;; ++t) {
        // Set before delivery so that sends caused by the events and by the tick both carry time
        // t.
        output.setTime(t);
        // Only events stamped exactly t are taken, which is why the list must be in time order;
        // events later than the duration are never reached.
        for (; next < events.size() && events[next].timeMs == t; ++next) {
            deliver(*engine, events[next], changes);
        }
        engine->tick();
        rendering.chordHeld = rendering.chordHeld || !engine->chordSet.empty();
        // Checked after the tick, so t equal to durationMs is rendered too and the counter never
        // wraps.
        if (t == settings.durationMs) break;
    }
    // Counts the delivered events, which leaves out any past the duration.
    rendering.eventsUsed = next;
    return rendering;
}

}  // namespace padchorus

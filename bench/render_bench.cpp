#include <benchmark/benchmark.h>

#include <memory>

#include "tools/render/EventText.h"
#include "tools/render/PerformanceRenderer.h"

namespace padchorus {
namespace {

constexpr uint32_t kHourMs = 60 * 60 * 1000;
constexpr uint32_t kHitIntervalMs = 125;  // eight hits a second
constexpr uint32_t kChordLengthMs = 2000;
constexpr uint32_t kPadHoldMs = 60;

InputEvent midi(uint32_t timeMs, uint8_t status, uint8_t data1, uint8_t data2) {
    InputEvent event;
    event.timeMs = timeMs;
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    event.size = 3;
    return event;
}

// An hour of drumming on the default configuration's drum controller (channel 10): kick,
// hi-hat, snare and hi-hat in turn, each held 60 ms, over a chord that changes every two
// seconds on the chord channel.
std::vector<InputEvent> denseDrumming() {
    static const uint8_t kChords[][3] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {57, 60, 64}};
    static const uint8_t kPads[] = {36, 42, 38, 42};
    std::vector<InputEvent> events;
    const uint8_t* held = nullptr;
    for (uint32_t t = 0, hit = 0; t < kHourMs; t += kHitIntervalMs, ++hit) {
        if (t % kChordLengthMs == 0) {
            const uint8_t* chord = kChords[(t / kChordLengthMs) % 4];
            for (int i = 0; held != nullptr && i < 3; ++i) {
                events.push_back(midi(t, 0x80, held[i], 0));
            }
            for (int i = 0; i < 3; ++i) events.push_back(midi(t, 0x90, chord[i], 100));
            held = chord;
        }
        uint8_t pad = kPads[hit % 4];
        events.push_back(midi(t, 0x99, pad, static_cast<uint8_t>(60 + hit % 60)));
        events.push_back(midi(t + kPadHoldMs, 0x89, pad, 0));
    }
    return events;
}

void renderAnHourOfDenseDrumming(benchmark::State& state) {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    std::vector<InputEvent> events = denseDrumming();
    size_t messages = 0;
    for (auto _ : state) {
        Rendering rendering = renderPerformance(*config, events, {1, kHourMs});
        std::string text = writeEventText(rendering);
        benchmark::DoNotOptimize(text.data());
        messages = rendering.messages.size();
    }
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["events"] = static_cast<double>(events.size());
}

BENCHMARK(renderAnHourOfDenseDrumming)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace padchorus

#include <benchmark/benchmark.h>

#include "CountingMidi.h"
#include "Looper.h"

namespace padchorus {
namespace {

// A loop of lengthMs whose 2048 events (note-on and note-off pairs) are spread evenly
// over it, closed and ticked once so that playback has its reference.
Looper& fullLoop(CountingMidi& midi, uint32_t lengthMs, uint8_t decay) {
    static Looper looper;
    Config config;
    config.looperEnabled = true;
    config.frippertronicsDecay = decay;
    looper.bindOutput(midi);
    looper.configureLooper(config);
    looper.looperAction(LooperAction::CLEAR);
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    const uint32_t start = midi.now;
    for (int i = 0; i < Looper::kMaxEvents / 2; ++i) {
        midi.now = start + static_cast<uint32_t>(i) * lengthMs / (Looper::kMaxEvents / 2);
        const uint8_t note = static_cast<uint8_t>(36 + i % 48);
        looper.recordNoteOn(note, 100, 1);
        looper.recordNoteOff(note, 1);
    }
    midi.now = start + lengthMs;
    looper.looperAction(LooperAction::RECORD_TOGGLE);
    looper.looperTick();
    return looper;
}

// The cost the looper adds to every 1 ms tick with its list full.
void BM_LooperTickFullList(benchmark::State& state) {
    CountingMidi midi;
    Looper& looper = fullLoop(midi, 4000, 0);
    for (auto _ : state) {
        ++midi.now;
        looper.looperTick();
    }
    benchmark::DoNotOptimize(midi.sends);
}
BENCHMARK(BM_LooperTickFullList);

// A tick that crosses the loop's end: the rest of the pass, the wrap and a frippertronics
// pass over the full list (at 100 % nothing leaves it, so every iteration does the same).
void BM_LooperWrapWithFrippertronics(benchmark::State& state) {
    CountingMidi midi;
    Looper& looper = fullLoop(midi, 4000, 100);
    for (auto _ : state) {
        midi.now += 4000;
        looper.looperTick();
    }
    benchmark::DoNotOptimize(midi.sends);
}
BENCHMARK(BM_LooperWrapWithFrippertronics);

// The catch-up after the clock stalled for a second with the shortest loop: 100 passes in
// one tick.
void BM_LooperCatchUpAfterOneSecondStall(benchmark::State& state) {
    CountingMidi midi;
    Looper& looper = fullLoop(midi, 10, 0);
    for (auto _ : state) {
        midi.now += 1000;
        looper.looperTick();
    }
    benchmark::DoNotOptimize(midi.sends);
}
BENCHMARK(BM_LooperCatchUpAfterOneSecondStall);

}  // namespace
}  // namespace padchorus

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "CountingMidi.h"
#include "EngineState.h"

namespace padchorus {
namespace {

// The default configuration plus one drum pad playing the second chord tone, with every
// note of the pad's channel also connected, so that the tables can be filled from MIDI.
EngineState& engineWithChord(CountingMidi& midi) {
    static EngineState engine;
    engine.config.resetToDefaults();
    ControllerConfig& drums = engine.config.controllers[1];
    addPad(drums, "Pos", 40, PadAction::POSITION, 2, 1);
    for (int n = 0; n < 128; ++n) drums.connections[n] = Connection{uint8_t(n), uint8_t(n), 0};
    drums.connectionCount = 128;
    engine.applyConfiguration(midi);
    for (uint8_t note : {60, 64, 67, 71}) engine.core.handleNoteOn(1, note, 100, nullptr);
    engine.tick();
    return engine;
}

void BM_OnePadHit(benchmark::State& state) {
    CountingMidi midi;
    EngineState& engine = engineWithChord(midi);
    for (auto _ : state) {
        engine.core.handleNoteOn(10, 40, 100, nullptr);
        ++midi.now;
        engine.tick();
        engine.core.handleNoteOff(10, 40, 0, nullptr);
        ++midi.now;
        engine.tick();
    }
    benchmark::DoNotOptimize(midi.sends);
}
BENCHMARK(BM_OnePadHit);

// Every table full at once: 64 sounding notes, 64 queued notes that must each steal a
// slot, 32 release requests, and a strum of the whole chord, all due in the same tick.
void fillEveryTable(EngineState& engine, CountingMidi& midi) {
    for (uint8_t n = 0; n < 64; ++n) engine.core.handleNoteOn(10, uint8_t(n + 64), 100, nullptr);
    engine.tick();
    for (uint8_t n = 0; n < 64; ++n) engine.core.handleNoteOn(10, n, 100, nullptr);
    for (uint8_t n = 0; n < 32; ++n) engine.core.handleNoteOff(10, uint8_t(n + 64), 0, nullptr);
    engine.config.strumDelayMs = 0;
    engine.core.triggerPad(0, 10, 100);  // "A#4" UPSTROKE_ALL: the whole chord at once
    ++midi.now;
}

void BM_WorstCaseTick(benchmark::State& state) {
    CountingMidi midi;
    EngineState& engine = engineWithChord(midi);
    fillEveryTable(engine, midi);
    const EngineCore prepared = engine.core;
    const uint32_t preparedTime = midi.now;
    const long sendsBefore = midi.sends;
    // Restoring the prepared core costs more than the tick itself, so only the tick is timed.
    for (auto _ : state) {
        engine.core = prepared;
        midi.now = preparedTime;
        const auto start = std::chrono::steady_clock::now();
        engine.tick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["sends/tick"] =
        static_cast<double>(midi.sends - sendsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WorstCaseTick)->UseManualTime();

void BM_IdleTick(benchmark::State& state) {
    CountingMidi midi;
    EngineState& engine = engineWithChord(midi);
    for (auto _ : state) {
        ++midi.now;
        engine.tick();
    }
    benchmark::DoNotOptimize(midi.sends);
}
BENCHMARK(BM_IdleTick);

}  // namespace
}  // namespace padchorus

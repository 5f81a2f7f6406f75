#include <benchmark/benchmark.h>

#include "CountingMidi.h"
#include "EngineState.h"

namespace padchorus {
namespace {

// The heaviest chord input: a latched seven-note chord with passthrough, two mirrors and
// root detection, replaced by another one on every iteration.
EngineState& latchedEngine(CountingMidi& midi, uint16_t debounceMs) {
    static EngineState engine;
    engine.config.resetToDefaults();
    engine.config.chordLatchMode = 1;
    engine.config.chordDebounceMs = debounceMs;
    engine.config.chordPassthroughEnabled = true;
    engine.config.rootDetectEnabled = true;
    for (uint8_t low : {36, 60}) {
        ControllerConfig* mirror = addController(
            engine.config, "Mirror", 0, 5, DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
        mirror->actionCategory = ActionCategory::CHORD_MIRROR;
        mirror->noteRangeMin = low;
        mirror->noteRangeMax = static_cast<uint8_t>(low + 23);
    }
    engine.applyConfiguration(midi);
    return engine;
}

void playChord(EngineState& engine, CountingMidi& midi, const uint8_t (&chord)[7]) {
    for (uint8_t note : chord) engine.core.handleNoteOn(1, note, 100, nullptr);
    for (uint8_t note : chord) engine.core.handleNoteOff(1, note, 0, nullptr);
    for (int ms = 0; ms < 50; ++ms) {
        ++midi.now;
        engine.tick();
    }
}

void changeChords(benchmark::State& state, uint16_t debounceMs) {
    CountingMidi midi;
    EngineState& engine = latchedEngine(midi, debounceMs);
    constexpr uint8_t kMajor[7] = {48, 52, 55, 59, 62, 65, 69};
    constexpr uint8_t kMinor[7] = {45, 48, 52, 55, 59, 62, 65};
    bool major = true;
    for (auto _ : state) {
        playChord(engine, midi, major ? kMajor : kMinor);
        major = !major;
    }
    state.counters["sends/change"] =
        static_cast<double>(midi.sends) / static_cast<double>(state.iterations());
}

// One chord change plus the 50 ticks that settle it.
void BM_LatchedChordChange(benchmark::State& state) {
    changeChords(state, 0);
}
BENCHMARK(BM_LatchedChordChange);

void BM_DebouncedLatchedChordChange(benchmark::State& state) {
    changeChords(state, 20);
}
BENCHMARK(BM_DebouncedLatchedChordChange);

}  // namespace
}  // namespace padchorus

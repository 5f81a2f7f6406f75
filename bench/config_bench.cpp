// Reading and writing a configuration close to the 65,534-byte document limit: what a save
// from the editor, a preset load or a start-up costs at worst.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigJson.h"

namespace padchorus {
namespace {

size_t documentSize(const Config& config) {
    std::vector<char> buffer(kConfigJsonCapacity);
    return writeConfigJson(config, buffer.data(), buffer.size()) ? std::strlen(buffer.data()) : 0;
}

void setNoteMapEntries(Config& config, int total) {
    config.noteMapCount = 0;
    for (int i = 0; i < kMaxNoteMaps && total > 0; ++i) {
        NoteMap& map = config.noteMaps[config.noteMapCount++];
        setText(map.name, ("Map " + std::to_string(i)).c_str());
        map.entryCount = static_cast<uint8_t>(std::min(total, kMaxNoteMapEntries));
        total -= map.entryCount;
        for (int e = 0; e < map.entryCount; ++e) {
            map.entries[e].note = static_cast<uint8_t>(e);
            setText(map.entries[e].label, ("Label " + std::to_string(e)).c_str());
        }
    }
}

// Ten controllers with full pad lists and some connections, then as many note map entries
// as still fit under the limit.
std::unique_ptr<Config> nearlyFullConfig() {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    config->controllerCount = 0;
    for (int c = 0; c < kMaxControllers; ++c) {
        ControllerConfig* controller =
            addController(*config, ("Controller " + std::to_string(c)).c_str(), 10, 3,
                          DurationMode::GATE, MappingMode::DRUM_MAP, 0);
        for (int p = 0; p < kMaxPads; ++p) {
            addPad(*controller, ("Pad " + std::to_string(p)).c_str(), static_cast<uint8_t>(36 + p),
                   PadAction::PLAY_ALL, 1, 1);
        }
        controller->connectionCount = 16;
    }
    int low = 0;
    int high = kMaxNoteMaps * kMaxNoteMapEntries;
    while (low < high) {
        int middle = (low + high + 1) / 2;
        setNoteMapEntries(*config, middle);
        if (documentSize(*config) != 0) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    setNoteMapEntries(*config, low);
    return config;
}

void BM_WriteNearlyFullConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = nearlyFullConfig();
    std::vector<char> buffer(kConfigJsonCapacity);
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeConfigJson(*config, buffer.data(), buffer.size()));
    }
    state.counters["bytes"] = static_cast<double>(std::strlen(buffer.data()));
}
BENCHMARK(BM_WriteNearlyFullConfig)->Unit(benchmark::kMillisecond);

void BM_ReadNearlyFullConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = nearlyFullConfig();
    std::vector<char> buffer(kConfigJsonCapacity);
    writeConfigJson(*config, buffer.data(), buffer.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(readConfigJson(*config, buffer.data()));
    }
    state.counters["bytes"] = static_cast<double>(std::strlen(buffer.data()));
}
BENCHMARK(BM_ReadNearlyFullConfig)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace padchorus

// Reading and writing the largest configuration the model holds (every table full, every text
// at its limit and made of characters that need escaping): what a save from the editor, a
// preset load or a start-up costs at worst.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "MaximalConfig.h"
#include "config/ConfigJson.h"

namespace padchorus {
namespace {

std::unique_ptr<Config> maximalConfig() {
    auto config = std::make_unique<Config>();
    testing::fillMaximalConfig(*config);
    return config;
}

void BM_WriteMaximalConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = maximalConfig();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = writeConfigJson(*config);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteMaximalConfig)->Unit(benchmark::kMillisecond);

void BM_ReadMaximalConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = maximalConfig();
    const std::string text = writeConfigJson(*config);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readConfigJson(*config, text.c_str(), text.size()));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadMaximalConfig)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace padchorus

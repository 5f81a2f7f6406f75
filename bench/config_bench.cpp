// Reading and writing the largest configuration the model holds (every table full, every text
// at its limit and made of characters that need escaping): what a save from the editor, a
// preset load or a start-up costs at worst. The default configuration is the common case.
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

std::unique_ptr<Config> defaultConfig() {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    return config;
}

template <std::unique_ptr<Config> (*makeConfig)()>
void BM_WriteConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = makeConfig();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = writeConfigJson(*config);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_TEMPLATE(BM_WriteConfig, maximalConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WriteConfig, defaultConfig)->Unit(benchmark::kMicrosecond);

template <std::unique_ptr<Config> (*makeConfig)()>
void BM_ReadConfig(benchmark::State& state) {
    std::unique_ptr<Config> config = makeConfig();
    const std::string text = writeConfigJson(*config);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readConfigJson(*config, text.c_str(), text.size()));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK_TEMPLATE(BM_ReadConfig, maximalConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadConfig, defaultConfig)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace padchorus

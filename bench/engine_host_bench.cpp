// The engine host on in-memory ports, with its real lock and 1 ms timer thread:
// - pad latency: from the entry of the input callback to the send of the first pad note,
//   median and 99th percentile over 10,000 hits, with and without early wake-up;
// - idle CPU: the share of one core the started engine uses while nothing plays.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/MidiEngine.h"

namespace padchorus {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHits = 10000;
constexpr uint8_t kPadOutputStatus = 0x92;  // the default drum controller plays on channel 3

// Marks the moment the first pad note of a hit leaves.
class TimedOutput : public MidiOutputPort {
public:
    void send(const uint8_t* bytes, size_t size) override {
        if (size == 3 && bytes[0] == kPadOutputStatus && bytes[2] > 0 && sentAt == 0) {
            sentAt = Clock::now().time_since_epoch().count();
        }
    }
    std::atomic<int64_t> sentAt{0};
};

class BenchInput : public MidiInputPort {
public:
    using MidiInputPort::MidiInputPort;
};

class BenchPorts : public MidiPortSystem {
public:
    const char* apiName() const override { return "bench"; }
    std::vector<MidiPortInfo> listInputs() override { return {}; }
    std::vector<MidiPortInfo> listOutputs() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo&, MidiInputReceiver&) override {
        return nullptr;
    }
    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo&) override { return nullptr; }
    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver&) override {
        return std::make_unique<BenchInput>(name);
    }
    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        auto out = std::make_unique<TimedOutput>();
        output = out.get();
        return out;
    }
    TimedOutput* output = nullptr;
};

// The engine reads its configuration at start; keep it away from the real home folder.
void useScratchConfigFolder() {
    static char folder[] = "/tmp/padchorus-bench.XXXXXX";
    static const bool made = mkdtemp(folder) != nullptr;
    if (made) setenv("XDG_CONFIG_HOME", folder, 1);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * (values.size() - 1))];
}

void sendFromVirtualInput(MidiEngine& engine, const MidiInputPort& port,
                          std::initializer_list<uint8_t> bytes) {
    engine.handleIncomingMidiMessage(port, bytes.begin(), bytes.size());
}

void padLatency(benchmark::State& state) {
    useScratchConfigFolder();
    auto ports = std::make_unique<BenchPorts>();
    BenchPorts& portsRef = *ports;
    MidiEngine engine(std::move(ports));
    engine.setEarlyWakeUpEnabled(state.range(0) != 0);
    engine.start();
    const BenchInput port("PadChorus");
    for (uint8_t note : {60, 64, 67}) sendFromVirtualInput(engine, port, {0x90, note, 100});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::vector<double> latenciesUs;
    for (auto _ : state) {
        latenciesUs.clear();
        for (int hit = 0; hit < kHits; ++hit) {
            portsRef.output->sentAt = 0;
            const int64_t entry = Clock::now().time_since_epoch().count();
            sendFromVirtualInput(engine, port, {0x99, 42, 100});
            while (portsRef.output->sentAt == 0) std::this_thread::yield();
            latenciesUs.push_back((portsRef.output->sentAt - entry) / 1000.0);
            sendFromVirtualInput(engine, port, {0x89, 42, 0});
            // Lets the release go out and puts the next hit at a random point of the period.
            std::this_thread::sleep_for(std::chrono::microseconds(1500 + hit % 7 * 130));
        }
    }
    state.counters["median_us"] = percentile(latenciesUs, 0.5);
    state.counters["p99_us"] = percentile(latenciesUs, 0.99);
    state.counters["max_us"] = percentile(latenciesUs, 1.0);
    engine.stop();
}
BENCHMARK(padLatency)
    ->ArgName("earlyWakeUp")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

double processCpuSeconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return cpu.tv_sec + cpu.tv_nsec / 1e9;
}

void idleCpu(benchmark::State& state) {
    useScratchConfigFolder();
    MidiEngine engine(std::make_unique<BenchPorts>());
    engine.start();
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        share = (processCpuSeconds() - cpuBefore) / wall;
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
    engine.stop();
}
BENCHMARK(idleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace padchorus

// The engine host on in-memory ports, with its real lock and 1 ms timer thread:
// - pad latency: from the entry of the input callback to the send of the first pad note,
//   median and 99th percentile over 10,000 hits, with and without early wake-up;
// - idle CPU: the share of one core the started engine uses while nothing plays;
// - ticks and input while saving: how late each 1 ms tick runs against its deadline, and
//   the time from the input callback's entry to the send of a passthrough note, while the
//   message thread saves a configuration of about 64 KB twenty times a second, side by
//   side: "save:0" holds the engine lock for the whole parse, rebuild and file write (as
//   every save once did), "save:1" is a save from the page (ConfigSession::applyJson),
//   "save:2" saves nothing; swap_max_us is the longest lock hold of a swap;
// - bare timer: the same timer thread ticking nothing, with no engine at all, for as long:
//   the lateness the machine's scheduler alone adds, the floor under every figure above.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VirtualOnlyPorts.h"
#include "config/ConfigJson.h"
#include "config/ConfigSession.h"
#include "config/ConfigStorage.h"
#include "engine/EngineTimer.h"
#include "engine/MidiEngine.h"

namespace padchorus {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHits = 10000;
constexpr uint8_t kPadOutputStatus = 0x92;    // the default drum controller plays on channel 3
constexpr uint8_t kPassthroughStatus = 0x94;  // and passes its hits through on channel 5

// Marks the moment the first pad note of a hit leaves.
class TimedOutput : public MidiOutputPort {
public:
    void send(const uint8_t* bytes, size_t size) override {
        if (size == 3 && bytes[0] == watchedStatus && bytes[2] > 0 && sentAt == 0) {
            sentAt = Clock::now().time_since_epoch().count();
        }
    }
    std::atomic<int64_t> sentAt{0};
    std::atomic<uint8_t> watchedStatus{kPadOutputStatus};
};

class BenchPorts : public padchorus::test::VirtualOnlyPorts {
public:
    const char* apiName() const override { return "bench"; }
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
    const MidiInputPort port("PadChorus");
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

// Steps the engine on its own real-time thread on a 1 ms grid and notes, for every step, how
// long after its deadline it finished.
class LatenessTimer : public EngineTimer {
public:
    LatenessTimer() { latenessUs_.reserve(20000); }
    ~LatenessTimer() override { stopTimer(); }

    void startTimer(int, TimerClient& client) override {
        running_ = true;
        thread_ = std::thread([this, &client] { run(client); });
    }
    void stopTimer() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void wakeUp() override {}

    // After stopTimer.
    const std::vector<double>& latenessUs() const { return latenessUs_; }
    void startMeasuring() { measuring_ = true; }

private:
    void run(TimerClient& client) {
        sched_param param{};
        param.sched_priority = 60;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        auto deadline = Clock::now();
        while (running_) {
            deadline += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(deadline);
            client.timerTick();
            const double late =
                std::chrono::duration<double, std::micro>(Clock::now() - deadline).count();
            if (measuring_ && latenessUs_.size() < latenessUs_.capacity()) {
                latenessUs_.push_back(late);
            }
            if (Clock::now() - deadline > std::chrono::milliseconds(50)) deadline = Clock::now();
        }
    }

    std::atomic<bool> running_{false};
    std::atomic<bool> measuring_{false};
    std::vector<double> latenessUs_;
    std::thread thread_;
};

// A configuration whose document is close to 64 KB: every controller passes its hits through
// to the virtual output and carries many connections.
std::string largeConfigText() {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    for (int i = config->controllerCount; i < kMaxControllers; ++i) {
        config->controllers[i] = config->controllers[i % config->controllerCount];
    }
    config->controllerCount = kMaxControllers;
    for (int connections = 8; connections <= kMaxConnections; connections += 4) {
        for (ControllerConfig& controller : config->controllers) {
            controller.passthroughEnabled = true;
            controller.connectionCount = connections;
            for (int i = 0; i < connections; ++i) {
                controller.connections[i].inNote = static_cast<uint8_t>(i);
                controller.connections[i].outNote = static_cast<uint8_t>(127 - i);
            }
        }
        const std::string text = getConfigJson(*config);
        if (text.size() > 60000 || connections + 4 > kMaxConnections) return text;
    }
    return getConfigJson(*config);
}

// The way every save worked before: parse, rebuild and write with the engine lock held.
void saveHoldingTheLock(MidiEngine& engine, const std::string& text) {
    engine.withLockedState([&](EngineState& state, PortSender& output) {
        state.core.panic();
        readConfigJson(state.config, text.data(), text.size());
        state.applyConfiguration(output);
        saveConfigFile(state.config);
    });
}

// How long the engine lock is held to swap a configuration in: the rebuild that a change
// from the page does under the lock, timed on its own.
double longestSwapUs(MidiEngine& engine, const std::string& text) {
    auto next = std::make_unique<Config>();
    next->resetToDefaults();
    readConfigJson(*next, text.data(), text.size());
    double longest = 0;
    for (int swap = 0; swap < 20; ++swap) {
        const auto start = Clock::now();
        engine.withLockedState([&](EngineState& state, PortSender& output) {
            state.core.panic();
            state.config = *next;
            state.applyConfiguration(output);
        });
        longest = std::max(longest,
                           std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return longest;
}

void playPassthroughNotes(MidiEngine& engine, TimedOutput& output, const std::atomic<bool>& done,
                          std::vector<double>& latenciesUs) {
    const MidiInputPort port("PadChorus");
    for (int hit = 0; !done; ++hit) {
        output.sentAt = 0;
        const int64_t entry = Clock::now().time_since_epoch().count();
        sendFromVirtualInput(engine, port, {0x99, 42, 100});
        while (output.sentAt == 0 && !done) std::this_thread::yield();
        if (output.sentAt != 0) latenciesUs.push_back((output.sentAt - entry) / 1000.0);
        sendFromVirtualInput(engine, port, {0x89, 42, 0});
        std::this_thread::sleep_for(std::chrono::microseconds(1700 + hit % 7 * 130));
    }
}

void ticksAndInputWhileSaving(benchmark::State& state) {
    useScratchConfigFolder();
    const int64_t saveMode = state.range(0);
    const std::string text = largeConfigText();
    auto ports = std::make_unique<BenchPorts>();
    BenchPorts& portsRef = *ports;
    auto timer = std::make_unique<LatenessTimer>();
    LatenessTimer& timerRef = *timer;
    MidiEngine engine(std::move(ports), std::move(timer));
    ConfigSession configuration(engine);
    engine.start();
    configuration.applyJson(text);
    portsRef.output->watchedStatus = kPassthroughStatus;
    const double swapUs = longestSwapUs(engine, text);

    std::vector<double> inputUs;
    inputUs.reserve(20000);
    for (auto _ : state) {
        std::atomic<bool> done{false};
        timerRef.startMeasuring();
        std::thread player([&] { playPassthroughNotes(engine, *portsRef.output, done, inputUs); });
        const auto end = Clock::now() + std::chrono::seconds(5);
        for (auto next = Clock::now(); next < end; next += std::chrono::milliseconds(50)) {
            if (saveMode == 0) saveHoldingTheLock(engine, text);
            if (saveMode == 1) configuration.applyJson(text);
            std::this_thread::sleep_until(next + std::chrono::milliseconds(50));
        }
        done = true;
        player.join();
    }
    engine.stop();
    const std::vector<double>& ticks = timerRef.latenessUs();
    state.counters["document_bytes"] = static_cast<double>(text.size());
    state.counters["config_bytes"] = static_cast<double>(sizeof(Config));
    state.counters["swap_max_us"] = swapUs;
    state.counters["tick_late_p50_us"] = percentile(ticks, 0.5);
    state.counters["tick_late_p99_us"] = percentile(ticks, 0.99);
    state.counters["tick_late_max_us"] = percentile(ticks, 1.0);
    state.counters["input_p50_us"] = percentile(inputUs, 0.5);
    state.counters["input_p99_us"] = percentile(inputUs, 0.99);
    state.counters["input_max_us"] = percentile(inputUs, 1.0);
}
BENCHMARK(ticksAndInputWhileSaving)
    ->ArgName("save")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

class IdleClient : public TimerClient {
public:
    void timerTick() override {}
    bool tryTimerTick() override { return true; }
};

void bareTimer(benchmark::State& state) {
    IdleClient client;
    LatenessTimer timer;
    timer.startTimer(1, client);
    for (auto _ : state) {
        timer.startMeasuring();
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    timer.stopTimer();
    const std::vector<double>& ticks = timer.latenessUs();
    state.counters["tick_late_p50_us"] = percentile(ticks, 0.5);
    state.counters["tick_late_p99_us"] = percentile(ticks, 0.99);
    state.counters["tick_late_max_us"] = percentile(ticks, 1.0);
}
BENCHMARK(bareTimer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace padchorus

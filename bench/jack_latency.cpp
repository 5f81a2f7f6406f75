// Measures how long a note takes through MIDI processors on one JACK server, side by side: a
// direct connection, QMidiArp forwarding, and PadChorus both passing a pad hit through and
// turning it into a chord tone. One client sends on every path in turn, at a varying frame of a
// cycle, and reads the answers; latency is counted in frames of the server's clock, so it does
// not depend on when this program's threads run. Each path's ports form a loop through this
// client, so even a direct connection takes one cycle; a processor that answers in the cycle it
// got the note adds nothing to that.
//
//   jack_latency --notes 2000 [--qmidiarp] [--padchorus] [--settle SECONDS]
// --settle waits that long after connecting before the first send, so that graph changes made
// meanwhile (by hand, or by another program) cost no note.
// Run it with JACK_DEFAULT_SERVER naming a running server; scripts/jack-latency-bench starts
// everything. Prints median, p90 and p99 per path, lost and doubled notes and xruns.
//
// Under xruns JACK can hand a reader the buffer of a writer that missed the cycle: it reads
// from the writer's own port buffer, which still holds the cycle before. Those events were sent
// once; they are counted as repeated buffers, apart from notes a processor sent twice. When
// this client itself missed the cycle before, the processor was handed this client's old note
// again and answered it twice; otherwise the processor missed the cycle and its old answer was
// read again.
//
// A lost note is told apart by whether the server reported an xrun from two cycles before it
// was sent to eight cycles after: a client the server had to cut off in that cycle never saw
// the note, whatever program it is.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LatencyPaths.h"

namespace {

// The chord PadChorus holds while pads are hit, and the pad of its default configuration that
// plays one chord tone on channel 3; the bench configuration also passes pads through on
// channel 5.
constexpr uint8_t kChord[] = {60, 64, 67};
constexpr uint8_t kPadChannel = 10;
constexpr uint8_t kPadNote = 42;
constexpr uint8_t kChordToneChannel = 3;
constexpr uint8_t kPassthroughChannel = 5;
constexpr uint8_t kForwardNote = 72;
// Cycles between two sends on the whole client: far longer than any answer takes.
constexpr uint32_t kCyclesBetweenSends = 6;
// The cycles around a send in which an xrun counts as the note's.
constexpr uint32_t kXrunCyclesBefore = 2;
constexpr uint32_t kXrunCyclesAfter = 8;
constexpr uint32_t kXrunHistory = 16;

struct KindStats {
    std::vector<uint32_t> latencies;  // preallocated; filled by the process callback
    std::atomic<size_t> count{0};
    // Answers per note, by the note's number (its velocity); a number is reused 127 notes later.
    std::array<uint16_t, 128> answers{};
    std::array<bool, 128> awaited{};
    // Whether an xrun was reported around the note's send, known eight cycles after it.
    std::array<bool, 128> nearXrun{};
    long lost = 0;
    long lostNearXrun = 0;
    long doubled = 0;
};

// What one input port held last cycle, to recognise a buffer handed over again unchanged.
struct BufferPrint {
    uint32_t count = 0;
    uint64_t hash = 0;
};

struct Meter {
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, kPaths> out{};
    std::array<jack_port_t*, kPaths> in{};
    std::array<bool, kPaths> enabled{};
    std::array<KindStats, kKinds> stats;
    std::array<std::array<jack_nframes_t, 128>, kPaths> sentAt{};
    std::array<uint64_t, kPaths> lastSentCycle{};
    // The xrun count at the start of each of the last cycles, by cycle number.
    std::array<long, kXrunHistory> xrunsAtCycle{};
    uint64_t cyclesRun = 0;
    std::array<uint8_t, kPaths> lastNumber{};
    std::array<bool, kPaths> noteDown{};
    std::array<BufferPrint, kPaths> lastBuffer{};
    std::array<long, kPaths> repeatedBuffers{};
    std::array<long, kPaths> repeatedAfterOwnMiss{};
    jack_nframes_t lastCycleStart = 0;
    bool missedLastCycle = false;
    long notesPerPath = 0;
    long notesInAll = 0;
    std::atomic<long> sends{0};
    std::atomic<long> xruns{0};
    // Set once the paths are connected (and settled); the first cycle after it plays the chord.
    std::atomic<bool> startWanted{false};
    bool started = false;
    uint32_t cycle = 0;
    int nextPath = 0;
    uint32_t random = 12345;
};

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void writeMessage(void* buffer, jack_nframes_t frame, uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t bytes[3] = {a, b, c};
    jack_midi_event_write(buffer, frame, bytes, 3);
}

Kind kindOf(Path path, uint8_t channel) {
    if (path == kPathDirect) return kDirect;
    if (path == kPathQmidiarp) return kQmidiarp;
    return channel == kChordToneChannel ? kPadChordTone : kPadPassthrough;
}

void settle(KindStats& stats, uint8_t number) {
    if (!stats.awaited[number]) return;
    if (stats.answers[number] == 0) {
        ++stats.lost;
        if (stats.nearXrun[number]) ++stats.lostNearXrun;
    }
    if (stats.answers[number] > 1) stats.doubled += stats.answers[number] - 1;
    stats.answers[number] = 0;
    stats.awaited[number] = false;
}

// A note number about to be reused: its earlier note is counted, and the new one awaited.
void await(KindStats& stats, uint8_t number) {
    settle(stats, number);
    stats.awaited[number] = true;
    stats.nearXrun[number] = false;
}

void settleAll(Meter& meter) {
    for (KindStats& stats : meter.stats) {
        for (int number = 1; number < 128; ++number) settle(stats, static_cast<uint8_t>(number));
    }
}

// The note's number comes back as its velocity; a processor that changes velocities has its
// answer counted for the latest note of the path.
uint8_t answeredNumber(const Meter& meter, const KindStats& stats, Path path, uint8_t velocity) {
    return stats.awaited[velocity] ? velocity : meter.lastNumber[path];
}

BufferPrint printOf(void* buffer, uint32_t count) {
    BufferPrint print{count, 1469598103934665603ull};
    for (uint32_t index = 0; index < count; ++index) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, index) != 0) continue;
        const auto mix = [&](uint64_t value) {
            print.hash = (print.hash ^ value) * 1099511628211ull;
        };
        mix(event.time);
        for (size_t byte = 0; byte < event.size; ++byte) mix(event.buffer[byte]);
    }
    return print;
}

// No path answers twice within two cycles of its own, so a non-empty buffer identical to the
// last one is the same events handed over again.
bool isRepeatedBuffer(Meter& meter, Path path, void* buffer, uint32_t count) {
    const BufferPrint print = printOf(buffer, count);
    const BufferPrint last = meter.lastBuffer[path];
    meter.lastBuffer[path] = print;
    return count > 0 && print.count == last.count && print.hash == last.hash;
}

void readAnswers(Meter& meter, Path path, jack_nframes_t frames, jack_nframes_t cycleStart) {
    void* buffer = jack_port_get_buffer(meter.in[path], frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    if (isRepeatedBuffer(meter, path, buffer, count)) {
        ++(meter.missedLastCycle ? meter.repeatedAfterOwnMiss : meter.repeatedBuffers)[path];
        return;
    }
    for (uint32_t index = 0; index < count; ++index) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, index) != 0 || event.size != 3) continue;
        if ((event.buffer[0] & 0xF0) != 0x90 || event.buffer[2] == 0) continue;
        const uint8_t channel = static_cast<uint8_t>((event.buffer[0] & 0x0F) + 1);
        if (path == kPathPadChorus && channel != kChordToneChannel &&
            channel != kPassthroughChannel)
            continue;
        KindStats& stats = meter.stats[kindOf(path, channel)];
        const uint8_t number = answeredNumber(meter, stats, path, event.buffer[2] & 0x7F);
        if (!stats.awaited[number]) continue;
        ++stats.answers[number];
        const size_t slot = stats.count.load(std::memory_order_relaxed);
        if (stats.answers[number] == 1 && slot < stats.latencies.size()) {
            stats.latencies[slot] = cycleStart + event.time - meter.sentAt[path][number];
            stats.count.store(slot + 1, std::memory_order_release);
        }
    }
}

// A note-on and, on the path's next turn, its note-off; answers to the note-on are counted
// until the note-off leaves.
void sendOnPath(Meter& meter, Path path, void* buffer, jack_nframes_t frame,
                jack_nframes_t cycleStart) {
    const bool pad = path == kPathPadChorus;
    const uint8_t status = pad ? 0x90 + kPadChannel - 1 : 0x90;
    const uint8_t note = pad ? kPadNote : kForwardNote;
    if (meter.noteDown[path]) {
        writeMessage(buffer, frame, static_cast<uint8_t>(status - 0x10), note, 0);
        meter.noteDown[path] = false;
        return;
    }
    const uint8_t number = static_cast<uint8_t>(meter.lastNumber[path] % 127 + 1);
    const Kind first = kindOf(path, kChordToneChannel);
    const Kind second = kindOf(path, kPassthroughChannel);
    await(meter.stats[first], number);
    if (second != first) await(meter.stats[second], number);
    meter.lastNumber[path] = number;
    writeMessage(buffer, frame, status, note, number);
    meter.sentAt[path][number] = cycleStart + frame;
    meter.lastSentCycle[path] = meter.cyclesRun;
    meter.noteDown[path] = true;
    meter.sends.fetch_add(1, std::memory_order_release);
}

// Eight cycles after a path's note-on left, whether an xrun was reported around it.
void markXrunsAroundSends(Meter& meter) {
    const long now = meter.xruns.load(std::memory_order_relaxed);
    meter.xrunsAtCycle[meter.cyclesRun % kXrunHistory] = now;
    for (int path = 0; path < kPaths; ++path) {
        const uint64_t sent = meter.lastSentCycle[path];
        if (!meter.noteDown[path] || sent < kXrunCyclesBefore ||
            meter.cyclesRun - sent != kXrunCyclesAfter)
            continue;
        const long before = meter.xrunsAtCycle[(sent - kXrunCyclesBefore) % kXrunHistory];
        if (now == before) continue;
        const auto sentOn = static_cast<Path>(path);
        for (const Kind kind :
             {kindOf(sentOn, kChordToneChannel), kindOf(sentOn, kPassthroughChannel)})
            meter.stats[kind].nearXrun[meter.lastNumber[path]] = true;
    }
}

int process(jack_nframes_t frames, void* self) {
    Meter& meter = *static_cast<Meter*>(self);
    ++meter.cyclesRun;
    markXrunsAroundSends(meter);
    const jack_nframes_t cycleStart = jack_last_frame_time(meter.client);
    meter.missedLastCycle = meter.lastCycleStart != 0 && cycleStart - meter.lastCycleStart > frames;
    meter.lastCycleStart = cycleStart;
    std::array<void*, kPaths> outBuffers{};
    for (int path = 0; path < kPaths; ++path) {
        if (!meter.enabled[path]) continue;
        readAnswers(meter, static_cast<Path>(path), frames, cycleStart);
        outBuffers[path] = jack_port_get_buffer(meter.out[path], frames);
        jack_midi_clear_buffer(outBuffers[path]);
    }
    if (!meter.started) {
        if (!meter.startWanted.load(std::memory_order_acquire)) return 0;
        meter.started = true;
        meter.cycle = 0;
        if (meter.enabled[kPathPadChorus]) {
            for (uint8_t note : kChord)
                writeMessage(outBuffers[kPathPadChorus], 0, 0x90, note, 100);
        }
        return 0;
    }
    if (++meter.cycle % kCyclesBetweenSends != 0) return 0;
    const bool allSent = meter.sends.load(std::memory_order_relaxed) >= meter.notesInAll;
    for (int tries = 0; tries < kPaths; ++tries) {
        const int path = meter.nextPath;
        meter.nextPath = (meter.nextPath + 1) % kPaths;
        if (!meter.enabled[path] || (allSent && !meter.noteDown[path])) continue;
        const jack_nframes_t frame = nextRandom(meter.random) % frames;
        sendOnPath(meter, static_cast<Path>(path), outBuffers[path], frame, cycleStart);
        break;
    }
    return 0;
}

int countXrun(void* self) {
    static_cast<Meter*>(self)->xruns.fetch_add(1);
    return 0;
}

bool connectPaths(Meter& meter) {
    const std::string self = jack_get_client_name(meter.client);
    const auto ours = [&](const char* direction, int path) {
        return self + ":" + direction + "_" + kPathNames[path];
    };
    bool ok = jack_connect(meter.client, ours("out", kPathDirect).c_str(),
                           ours("in", kPathDirect).c_str()) == 0;
    if (meter.enabled[kPathQmidiarp]) {
        ok = ok &&
             jack_connect(meter.client, ours("out", kPathQmidiarp).c_str(), "qmidiarp:in") == 0;
        ok = ok &&
             jack_connect(meter.client, "qmidiarp:out 1", ours("in", kPathQmidiarp).c_str()) == 0;
    }
    if (meter.enabled[kPathPadChorus]) {
        ok = ok &&
             jack_connect(meter.client, ours("out", kPathPadChorus).c_str(), "PadChorus:in") == 0;
        ok = ok &&
             jack_connect(meter.client, "PadChorus:out", ours("in", kPathPadChorus).c_str()) == 0;
    }
    return ok;
}

void report(const Meter& meter, double sampleRate) {
    const double msPerFrame = 1000.0 / sampleRate;
    // PadChorus is compared with QMidiArp when it answered, else with the direct connection.
    ReferenceRatio reference;
    std::printf("%-30s %8s %8s %8s %8s %10s %8s %8s\n", "path", "notes", "median", "p90", "p99",
                "lost (xrun)", "doubled", "ratio");
    for (int kind = 0; kind < kKinds; ++kind) {
        const KindStats& stats = meter.stats[kind];
        const std::vector<uint32_t> values(stats.latencies.begin(),
                                           stats.latencies.begin() + stats.count.load());
        if (values.empty()) continue;
        const double median = percentile(values, 0.5) * msPerFrame;
        const double p90 = percentile(values, 0.9) * msPerFrame;
        const double p99 = percentile(values, 0.99) * msPerFrame;
        reference.see(kind, median, p90);
        char ratio[32];
        reference.format(kind, median, p90, ratio);
        char lost[32];
        std::snprintf(lost, sizeof lost, "%ld (%ld)", stats.lost, stats.lostNearXrun);
        std::printf("%-30s %8zu %7.2fms %7.2fms %7.2fms %10s %8ld %8s\n", kKindNames[kind],
                    values.size(), median, p90, p99, lost, stats.doubled, ratio);
    }
    std::printf(
        "ratio: median/p90 against %s; lost (xrun): of the lost notes, those with an "
        "xrun reported around their send; xruns during the run: %ld\n",
        reference.name(), meter.xruns.load());
    std::printf("buffers read again unchanged, writer missed a cycle / this client did:");
    for (int path = 0; path < kPaths; ++path) {
        if (meter.enabled[path]) {
            std::printf(" %s %ld/%ld", kPathNames[path], meter.repeatedBuffers[path],
                        meter.repeatedAfterOwnMiss[path]);
        }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Meter meter;
    meter.notesPerPath = 2000;
    int settleSeconds = 0;
    meter.enabled[kPathDirect] = true;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        if (option == "--notes" && index + 1 < argc) {
            meter.notesPerPath = std::atol(argv[++index]);
        } else if (option == "--qmidiarp") {
            meter.enabled[kPathQmidiarp] = true;
        } else if (option == "--padchorus") {
            meter.enabled[kPathPadChorus] = true;
        } else if (option == "--settle" && index + 1 < argc) {
            settleSeconds = std::atoi(argv[++index]);
        } else {
            std::fprintf(stderr,
                         "usage: jack_latency [--notes N] [--qmidiarp] [--padchorus] "
                         "[--settle SECONDS]\n");
            return 2;
        }
    }
    jack_status_t status{};
    meter.client = jack_client_open("LatencyMeter", JackNoStartServer, &status);
    if (meter.client == nullptr) {
        std::fprintf(stderr, "jack_latency: no JACK server answers\n");
        return 1;
    }
    for (KindStats& stats : meter.stats) stats.latencies.resize(meter.notesPerPath);
    for (bool enabled : meter.enabled) meter.notesInAll += enabled ? meter.notesPerPath : 0;
    for (int path = 0; path < kPaths; ++path) {
        if (!meter.enabled[path]) continue;
        const std::string name = kPathNames[path];
        meter.out[path] = jack_port_register(meter.client, ("out_" + name).c_str(),
                                             JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        meter.in[path] = jack_port_register(meter.client, ("in_" + name).c_str(),
                                            JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback(meter.client, &process, &meter);
    jack_set_xrun_callback(meter.client, &countXrun, &meter);
    if (jack_activate(meter.client) != 0 || !connectPaths(meter)) {
        std::fprintf(stderr, "jack_latency: cannot connect the paths\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(std::max(settleSeconds, 0)));
    // The chord goes out once the paths are connected; the pads play its tones.
    meter.startWanted.store(true, std::memory_order_release);
    while (meter.sends.load() < meter.notesInAll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last note-offs leave within a few turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    jack_deactivate(meter.client);
    settleAll(meter);
    report(meter, jack_get_sample_rate(meter.client));
    jack_client_close(meter.client);
    return 0;
}

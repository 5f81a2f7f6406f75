// Measures how long a note takes through MIDI processors on one ALSA sequencer, side by side: a
// direct connection, QMidiArp forwarding, and PadChorus both passing a pad hit through and
// turning it into a chord tone. One client sends on every path in turn, one note at a time, and
// makes every connection itself. Times come from the sequencer: its input ports stamp each event
// with a queue's real time as the kernel delivers it, and the same queue's time is read right
// before each send, so a figure does not depend on when this program's own thread runs.
//
//   alsa_latency [--notes N] [--qmidiarp] [--padchorus] [--no-passthrough] [--settle SECONDS]
//                [--require-all]
// --no-passthrough expects only the chord tone from PadChorus (a configuration that does not pass
// pads through), so it is the one message PadChorus sends for a hit, as QMidiArp sends one.
// --require-all ends with status 3 when any note was lost or doubled.
// Run it where PadChorus ("PadChorus", port 0) and QMidiArp (client "QMidiArp" or "qmidiarp",
// its first input and first output) are sequencer clients; scripts/alsa-latency-bench starts
// everything. Prints median, p90 and p99 per path, lost and doubled notes, and the ratios.

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LatencyPaths.h"

namespace {

// The chord PadChorus holds while pads are hit, and the pad of its default configuration that
// plays one chord tone on channel 3; the bench configuration also passes pads through on
// channel 5.
constexpr unsigned char kChord[] = {60, 64, 67};
constexpr unsigned char kPadChannel = 10;
constexpr unsigned char kPadNote = 42;
constexpr unsigned char kChordToneChannel = 3;
constexpr unsigned char kPassthroughChannel = 5;
constexpr unsigned char kForwardNote = 72;
// How long a turn waits for its answers before the next path's turn; a later answer still
// counts until the note's number comes round again.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(250);
// A pause of 1 to 4 ms after each turn, so sends fall at every phase of the engine's 1 ms tick.
constexpr int kPauseMinMicros = 1000;
constexpr int kPauseSpreadMicros = 3000;
constexpr int kMeterPriority = 80;

using Clock = std::chrono::steady_clock;

struct KindStats {
    std::vector<double> latenciesMs;
    // Answers per note, by the note's number (its velocity); a number is reused 127 notes later.
    std::array<int, 128> answers{};
    std::array<bool, 128> awaited{};
    long lost = 0;
    long doubled = 0;
};

struct Meter {
    snd_seq_t* seq = nullptr;
    int client = -1;
    int queue = -1;
    std::array<bool, kPaths> enabled{};
    std::array<int, kPaths> out{};
    std::array<int, kPaths> in{};
    std::array<KindStats, kKinds> stats;
    std::array<std::array<snd_seq_real_time_t, 128>, kPaths> sentAt{};
    std::array<unsigned char, kPaths> lastNumber{};
    std::array<bool, kPaths> noteDown{};
    bool passthrough = true;
    long notesPerPath = 2000;
    unsigned random = 12345;
};

unsigned nextRandom(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

Kind kindOf(Path path, int channel) {
    if (path == kPathDirect) return kDirect;
    if (path == kPathQmidiarp) return kQmidiarp;
    return channel == kChordToneChannel ? kPadChordTone : kPadPassthrough;
}

double millisBetween(const snd_seq_real_time_t& from, const snd_seq_real_time_t& to) {
    return (static_cast<double>(to.tv_sec) - from.tv_sec) * 1000.0 +
           (static_cast<double>(to.tv_nsec) - from.tv_nsec) / 1e6;
}

void settle(KindStats& stats, unsigned char number) {
    if (!stats.awaited[number]) return;
    if (stats.answers[number] == 0) ++stats.lost;
    if (stats.answers[number] > 1) stats.doubled += stats.answers[number] - 1;
    stats.answers[number] = 0;
    stats.awaited[number] = false;
}

// A note number about to be reused: its earlier note is counted, and the new one awaited.
void await(KindStats& stats, unsigned char number) {
    settle(stats, number);
    stats.awaited[number] = true;
}

void settleAll(Meter& meter) {
    for (KindStats& stats : meter.stats) {
        for (int number = 1; number < 128; ++number) {
            settle(stats, static_cast<unsigned char>(number));
        }
    }
}

snd_seq_real_time_t queueTime(const Meter& meter) {
    snd_seq_queue_status_t* status = nullptr;
    snd_seq_queue_status_alloca(&status);
    snd_seq_get_queue_status(meter.seq, meter.queue, status);
    return *snd_seq_queue_status_get_real_time(status);
}

bool isPathInput(const Meter& meter, int port, Path& path) {
    for (int candidate = 0; candidate < kPaths; ++candidate) {
        if (meter.enabled[candidate] && meter.in[candidate] == port) {
            path = static_cast<Path>(candidate);
            return true;
        }
    }
    return false;
}

// The note's number comes back as its velocity; a processor that changes velocities has its
// answer counted for the latest note of the path.
void countAnswer(Meter& meter, const snd_seq_event_t& event) {
    Path path{};
    if (event.type != SND_SEQ_EVENT_NOTEON || event.data.note.velocity == 0) return;
    if (!isPathInput(meter, event.dest.port, path)) return;
    const int channel = event.data.note.channel + 1;
    if (path == kPathPadChorus && channel != kChordToneChannel && channel != kPassthroughChannel) {
        return;
    }
    KindStats& stats = meter.stats[kindOf(path, channel)];
    const unsigned char velocity = event.data.note.velocity & 0x7F;
    const unsigned char number = stats.awaited[velocity] ? velocity : meter.lastNumber[path];
    if (!stats.awaited[number]) return;
    if (++stats.answers[number] == 1) {
        stats.latenciesMs.push_back(millisBetween(meter.sentAt[path][number], event.time.time));
    }
}

void readAvailable(Meter& meter) {
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(meter.seq, &event);
        if (result == -ENOSPC) {
            std::fprintf(stderr, "alsa_latency: input overrun, events were dropped\n");
            continue;
        }
        if (result < 0 || event == nullptr) return;
        countAnswer(meter, *event);
    }
}

// Reads until the deadline, or until done() holds when it is given.
template <typename Done>
void readUntil(Meter& meter, Clock::time_point deadline, Done done) {
    const int count = snd_seq_poll_descriptors_count(meter.seq, POLLIN);
    std::vector<pollfd> descriptors(static_cast<size_t>(count));
    snd_seq_poll_descriptors(meter.seq, descriptors.data(), count, POLLIN);
    for (;;) {
        readAvailable(meter);
        if (done()) return;
        const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        const timespec timeout{0, static_cast<long>(std::min<long>(left.count(), 999999)) * 1000};
        ppoll(descriptors.data(), descriptors.size(), &timeout, nullptr);
    }
}

void sendNote(Meter& meter, Path path, int channel, int note, int velocity) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, meter.out[path]);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    if (velocity > 0) {
        snd_seq_ev_set_noteon(&event, channel - 1, note, velocity);
    } else {
        snd_seq_ev_set_noteoff(&event, channel - 1, note, 0);
    }
    snd_seq_event_output_direct(meter.seq, &event);
}

std::vector<Kind> kindsOf(const Meter& meter, Path path) {
    if (path == kPathPadChorus && !meter.passthrough) return {kPadChordTone};
    const Kind first = kindOf(path, kChordToneChannel);
    const Kind second = kindOf(path, kPassthroughChannel);
    if (first == second) return {first};
    return {first, second};
}

bool answered(const Meter& meter, Path path, unsigned char number) {
    for (Kind kind : kindsOf(meter, path)) {
        if (meter.stats[kind].answers[number] == 0) return false;
    }
    return true;
}

// A note-on, or the note-off of the path's last note-on; a note-on's turn lasts until every
// kind of answer came or the timeout passed.
void takeTurn(Meter& meter, Path path) {
    const bool pad = path == kPathPadChorus;
    const int channel = pad ? kPadChannel : 1;
    const int note = pad ? kPadNote : kForwardNote;
    if (meter.noteDown[path]) {
        sendNote(meter, path, channel, note, 0);
        meter.noteDown[path] = false;
    } else {
        const auto number = static_cast<unsigned char>(meter.lastNumber[path] % 127 + 1);
        for (Kind kind : kindsOf(meter, path)) await(meter.stats[kind], number);
        meter.lastNumber[path] = number;
        meter.noteDown[path] = true;
        meter.sentAt[path][number] = queueTime(meter);
        sendNote(meter, path, channel, note, number);
        readUntil(meter, Clock::now() + kAnswerTimeout,
                  [&] { return answered(meter, path, number); });
    }
    const auto pause = std::chrono::microseconds(
        kPauseMinMicros + static_cast<int>(nextRandom(meter.random) % kPauseSpreadMicros));
    readUntil(meter, Clock::now() + pause, [] { return false; });
}

void run(Meter& meter) {
    for (long turn = 0; turn < meter.notesPerPath * 2; ++turn) {
        for (int path = 0; path < kPaths; ++path) {
            if (meter.enabled[path]) takeTurn(meter, static_cast<Path>(path));
        }
    }
    readUntil(meter, Clock::now() + std::chrono::seconds(1), [] { return false; });
    settleAll(meter);
}

int createPort(const Meter& meter, const std::string& name, unsigned capabilities) {
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_name(info, name.c_str());
    snd_seq_port_info_set_capability(info, capabilities);
    snd_seq_port_info_set_type(info,
                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, meter.queue);
    if (snd_seq_create_port(meter.seq, info) < 0) return -1;
    return snd_seq_port_info_get_port(info);
}

bool openMeter(Meter& meter) {
    if (snd_seq_open(&meter.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        return false;
    }
    snd_seq_set_client_name(meter.seq, "LatencyMeter");
    meter.client = snd_seq_client_id(meter.seq);
    meter.queue = snd_seq_alloc_named_queue(meter.seq, "LatencyMeter");
    if (meter.queue < 0) return false;
    for (int path = 0; path < kPaths; ++path) {
        if (!meter.enabled[path]) continue;
        const std::string name = kPathNames[path];
        meter.out[path] =
            createPort(meter, "out_" + name, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
        meter.in[path] =
            createPort(meter, "in_" + name, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        if (meter.out[path] < 0 || meter.in[path] < 0) return false;
    }
    snd_seq_start_queue(meter.seq, meter.queue, nullptr);
    snd_seq_drain_output(meter.seq);
    return true;
}

int clientNamed(const Meter& meter, const char* name) {
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    snd_seq_client_info_set_client(info, -1);
    while (snd_seq_query_next_client(meter.seq, info) == 0) {
        if (strcasecmp(snd_seq_client_info_get_name(info), name) == 0) {
            return snd_seq_client_info_get_client(info);
        }
    }
    return -1;
}

// The client's first port that others can subscribe to in the given way.
int firstPort(const Meter& meter, int client, unsigned capability) {
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_client(info, client);
    snd_seq_port_info_set_port(info, -1);
    while (snd_seq_query_next_port(meter.seq, info) == 0) {
        if ((snd_seq_port_info_get_capability(info) & capability) == capability) {
            return snd_seq_port_info_get_port(info);
        }
    }
    return -1;
}

bool connectThrough(const Meter& meter, Path path, int client, int input, int output) {
    if (client < 0 || input < 0 || output < 0) {
        std::fprintf(stderr, "alsa_latency: no client for the %s path\n", kPathNames[path]);
        return false;
    }
    return snd_seq_connect_to(meter.seq, meter.out[path], client, input) == 0 &&
           snd_seq_connect_from(meter.seq, meter.in[path], client, output) == 0;
}

bool connectPaths(const Meter& meter) {
    // The direct path is one link from our output to our input.
    bool ok = snd_seq_connect_to(meter.seq, meter.out[kPathDirect], meter.client,
                                 meter.in[kPathDirect]) == 0;
    if (meter.enabled[kPathQmidiarp]) {
        const int client = clientNamed(meter, "QMidiArp");
        const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        ok = ok && connectThrough(meter, kPathQmidiarp, client, firstPort(meter, client, writable),
                                  firstPort(meter, client, readable));
    }
    if (meter.enabled[kPathPadChorus]) {
        // Port 0 is PadChorus's public port, both ways.
        ok = ok && connectThrough(meter, kPathPadChorus, clientNamed(meter, "PadChorus"), 0, 0);
    }
    return ok;
}

long report(const Meter& meter) {
    ReferenceRatio reference;
    long faults = 0;
    std::printf("%-30s %7s %9s %9s %9s %6s %8s %11s\n", "path", "notes", "median", "p90", "p99",
                "lost", "doubled", "ratio");
    for (int kind = 0; kind < kKinds; ++kind) {
        const KindStats& stats = meter.stats[kind];
        if (stats.latenciesMs.empty() && stats.lost == 0) continue;
        const double median = percentile(stats.latenciesMs, 0.5);
        const double p90 = percentile(stats.latenciesMs, 0.9);
        const double p99 = percentile(stats.latenciesMs, 0.99);
        reference.see(kind, median, p90);
        char ratio[32];
        reference.format(kind, median, p90, ratio);
        std::printf("%-30s %7zu %7.3fms %7.3fms %7.3fms %6ld %8ld %11s\n", kKindNames[kind],
                    stats.latenciesMs.size(), median, p90, p99, stats.lost, stats.doubled, ratio);
        faults += stats.lost + stats.doubled;
    }
    std::printf("ratio: median/p90 against %s\n", reference.name());
    std::printf("lost and doubled notes in all: %ld\n", faults);
    return faults;
}

void requestRealtimePriority() {
    sched_param param{};
    param.sched_priority = kMeterPriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
        std::fprintf(stderr, "alsa_latency: runs without real-time priority\n");
    }
}

void holdChord(Meter& meter) {
    for (unsigned char note : kChord) sendNote(meter, kPathPadChorus, 1, note, 100);
    readUntil(meter, Clock::now() + std::chrono::milliseconds(200), [] { return false; });
}

}  // namespace

int main(int argc, char** argv) {
    Meter meter;
    int settleSeconds = 1;
    bool requireAll = false;
    meter.enabled[kPathDirect] = true;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        if (option == "--notes" && index + 1 < argc) {
            meter.notesPerPath = std::max(1L, std::atol(argv[++index]));
        } else if (option == "--qmidiarp") {
            meter.enabled[kPathQmidiarp] = true;
        } else if (option == "--padchorus") {
            meter.enabled[kPathPadChorus] = true;
        } else if (option == "--no-passthrough") {
            meter.passthrough = false;
        } else if (option == "--settle" && index + 1 < argc) {
            settleSeconds = std::atoi(argv[++index]);
        } else if (option == "--require-all") {
            requireAll = true;
        } else {
            std::fprintf(stderr,
                         "usage: alsa_latency [--notes N] [--qmidiarp] [--padchorus] "
                         "[--no-passthrough] [--settle SECONDS] [--require-all]\n");
            return 2;
        }
    }
    if (!openMeter(meter) || !connectPaths(meter)) {
        std::fprintf(stderr, "alsa_latency: cannot open the sequencer or connect the paths\n");
        return 1;
    }
    requestRealtimePriority();
    std::this_thread::sleep_for(std::chrono::seconds(std::max(settleSeconds, 0)));
    if (meter.enabled[kPathPadChorus]) holdChord(meter);
    for (KindStats& stats : meter.stats) stats.latenciesMs.reserve(meter.notesPerPath);
    run(meter);
    const long faults = report(meter);
    snd_seq_close(meter.seq);
    return requireAll && faults > 0 ? 3 : 0;
}

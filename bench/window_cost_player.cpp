// A musician playing into PadChorus at a set rate, for scripts/window-cost-bench: a JACK
// client linked to "PadChorus:in" that changes the held chord on channel 1 every 2 s and fills
// the rest of the rate with drum-pad hits on channel 10 (note-on, then its note-off) and
// controller sweeps, three hits to one controller change. At 22 messages a second that is
// about a stage set's traffic; at 1,000 it is a flood.
//
//   window_cost_player --rate MESSAGES_PER_SECOND --seconds SECONDS
// Run it with JACK_DEFAULT_SERVER naming a running server. Messages are laid out on the
// server's frame clock inside the process callback, so the rate holds however busy the
// machine is. Prints "sent N" at the end.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr uint8_t kChordChannel = 0;  // channel 1, zero-based in the status byte
constexpr uint8_t kPadChannel = 9;    // channel 10
constexpr uint8_t kSweepChannel = 1;  // channel 2
constexpr uint8_t kPadNotes[] = {36, 38, 42};
constexpr uint8_t kChords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
constexpr int kChordSeconds = 2;
constexpr int kChordMessagesPerChange = 6;  // three note-offs, three note-ons

struct Player {
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_nframes_t rate = 48000;
    double messagesPerSecond = 22;
    uint64_t totalFrames = 0;
    uint64_t framesDone = 0;
    uint64_t nextMessage = 0;
    uint64_t nextChord = 0;
    int chord = -1;
    std::atomic<long> sent{0};
    std::atomic<bool> linked{false};
    std::atomic<bool> finished{false};
};

// The pattern after the chord changes: slots 0-5 are three hits (on, off), 6-7 two
// controller values, so a hit's note-off always follows its note-on.
void writePatternMessage(void* buffer, jack_nframes_t frame, uint64_t index) {
    const uint64_t slot = index % 8;
    uint8_t bytes[3];
    if (slot < 6) {
        const uint8_t note = kPadNotes[(index / 8 + slot / 2) % 3];
        const bool on = slot % 2 == 0;
        bytes[0] = static_cast<uint8_t>((on ? 0x90 : 0x80) | kPadChannel);
        bytes[1] = note;
        bytes[2] = on ? static_cast<uint8_t>(60 + index % 60) : 0;
    } else {
        bytes[0] = static_cast<uint8_t>(0xB0 | kSweepChannel);
        bytes[1] = 74;
        bytes[2] = static_cast<uint8_t>(index % 128);
    }
    jack_midi_event_write(buffer, frame, bytes, 3);
}

void writeChordChange(Player& player, void* buffer, jack_nframes_t frame) {
    uint8_t bytes[3];
    if (player.chord >= 0) {
        for (uint8_t note : kChords[player.chord]) {
            bytes[0] = 0x80 | kChordChannel;
            bytes[1] = note;
            bytes[2] = 0;
            jack_midi_event_write(buffer, frame, bytes, 3);
        }
    }
    player.chord = (player.chord + 1) % 4;
    for (uint8_t note : kChords[player.chord]) {
        bytes[0] = 0x90 | kChordChannel;
        bytes[1] = note;
        bytes[2] = 90;
        jack_midi_event_write(buffer, frame, bytes, 3);
    }
}

double patternRate(const Player& player) {
    const double chordRate = static_cast<double>(kChordMessagesPerChange) / kChordSeconds;
    return player.messagesPerSecond > chordRate + 1 ? player.messagesPerSecond - chordRate : 1;
}

int process(jack_nframes_t frames, void* argument) {
    auto& player = *static_cast<Player*>(argument);
    void* buffer = jack_port_get_buffer(player.out, frames);
    jack_midi_clear_buffer(buffer);
    if (!player.linked.load(std::memory_order_relaxed) ||
        player.finished.load(std::memory_order_relaxed)) {
        return 0;
    }
    const uint64_t cycleStart = player.framesDone;
    const uint64_t cycleEnd = cycleStart + frames;
    const double framesPerMessage = player.rate / patternRate(player);
    const uint64_t framesPerChord = static_cast<uint64_t>(player.rate) * kChordSeconds;
    long sent = 0;
    for (;;) {
        const uint64_t messageAt = static_cast<uint64_t>(player.nextMessage * framesPerMessage);
        const uint64_t chordAt = player.nextChord * framesPerChord;
        const uint64_t at = std::min(messageAt, chordAt);
        if (at >= cycleEnd || at >= player.totalFrames) break;
        const auto frame = static_cast<jack_nframes_t>(at - cycleStart);
        if (chordAt <= messageAt) {
            writeChordChange(player, buffer, frame);
            ++player.nextChord;
            sent += player.chord == 0 && player.nextChord == 1 ? 3 : kChordMessagesPerChange;
        } else {
            writePatternMessage(buffer, frame, player.nextMessage);
            ++player.nextMessage;
            ++sent;
        }
    }
    player.sent.fetch_add(sent, std::memory_order_relaxed);
    player.framesDone = cycleEnd;
    if (cycleEnd >= player.totalFrames) player.finished.store(true, std::memory_order_relaxed);
    return 0;
}

bool readArguments(int argc, char** argv, double& rate, double& seconds) {
    for (int at = 1; at + 1 < argc; at += 2) {
        if (std::strcmp(argv[at], "--rate") == 0) {
            rate = std::atof(argv[at + 1]);
        } else if (std::strcmp(argv[at], "--seconds") == 0) {
            seconds = std::atof(argv[at + 1]);
        } else {
            return false;
        }
    }
    return rate > 0 && seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
    double rate = 22;
    double seconds = 60;
    if (!readArguments(argc, argv, rate, seconds)) {
        std::fprintf(stderr, "usage: window_cost_player --rate N --seconds S\n");
        return 2;
    }
    Player player;
    player.messagesPerSecond = rate;
    player.client = jack_client_open("WindowCostPlayer", JackNoStartServer, nullptr);
    if (!player.client) {
        std::fprintf(stderr, "window_cost_player: no JACK server\n");
        return 1;
    }
    player.rate = jack_get_sample_rate(player.client);
    player.totalFrames = static_cast<uint64_t>(seconds * player.rate);
    player.out =
        jack_port_register(player.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(player.client, process, &player);
    if (jack_activate(player.client) != 0 ||
        jack_connect(player.client, jack_port_name(player.out), "PadChorus:in") != 0) {
        std::fprintf(stderr, "window_cost_player: cannot reach PadChorus:in\n");
        jack_client_close(player.client);
        return 1;
    }
    player.linked.store(true);
    while (!player.finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    jack_client_close(player.client);
    std::printf("sent %ld\n", player.sent.load());
    return 0;
}

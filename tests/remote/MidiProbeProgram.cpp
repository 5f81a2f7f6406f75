// The musician's keyboard, drum kit and synthesiser for the remote editor's browser tests:
// a JACK client connected to the program's "PadChorus:in" and "PadChorus:out", driven by
// lines on standard input and reporting on standard output, so a node test can play and
// listen while a browser edits.
//
//   in:  "send 99 26 64"   one MIDI message in hexadecimal bytes
//        "flood N RATE"    N note-on/off pairs on channel 16 at RATE messages per second
//   argument: the JACK client name (default "PadChorusRemoteProbe")
//   out: "ready"           connected to both ports
//        "recv 92 40 64 +256"  every message the program sent, in order, with the JACK frames
//                          from the last message the probe sent until it arrived: the
//                          program's answer time, whatever keeps the test itself busy
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "JackProbe.h"

using padchorus::test::JackProbe;

namespace {

// The probe keeps everything it received; only what is new since the last call is printed.
void reportReceived(JackProbe& probe, size_t& reported) {
    const std::vector<JackProbe::Bytes> received = probe.received();
    const std::vector<jack_nframes_t> frames = probe.receivedFrames();
    const jack_nframes_t sentFrame = probe.lastSentFrame();
    for (; reported < std::min(received.size(), frames.size()); ++reported) {
        std::printf("recv");
        for (uint8_t byte : received[reported]) std::printf(" %02x", byte);
        std::printf(" +%d\n", static_cast<int>(frames[reported] - sentFrame));
    }
    std::fflush(stdout);
}

// Paced against a clock rather than by sleeping a fixed time per message, so the rate holds
// however long each send takes.
void flood(JackProbe& probe, int pairs, int rate) {
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < pairs * 2; ++index) {
        const auto due = start + std::chrono::microseconds(index * 1000000LL / rate);
        std::this_thread::sleep_until(due);
        const uint8_t note = static_cast<uint8_t>(index / 2 % 128);
        probe.send({static_cast<uint8_t>(index % 2 == 0 ? 0x9F : 0x8F), note, 64});
    }
}

void handleLine(JackProbe& probe, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "send") {
        JackProbe::Bytes message;
        unsigned value = 0;
        while (words >> std::hex >> value) message.push_back(static_cast<uint8_t>(value));
        probe.send(message);
    } else if (command == "flood") {
        int pairs = 0;
        int rate = 1;
        words >> pairs >> rate;
        flood(probe, pairs, rate > 0 ? rate : 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    JackProbe probe(argc > 1 ? argv[1] : "PadChorusRemoteProbe", false);
    if (!probe.ok()) {
        std::fprintf(stderr, "midi probe: no JACK server\n");
        return 1;
    }
    const std::string programIn = probe.findPort("^PadChorus:in$", JackPortIsInput);
    const std::string programOut = probe.findPort("^PadChorus:out$", JackPortIsOutput);
    if (!probe.connect(probe.outputPort(), programIn) ||
        !probe.connect(programOut, probe.inputPort())) {
        std::fprintf(stderr, "midi probe: the program's JACK ports are missing\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::thread reader([&probe] {
        std::string line;
        while (std::getline(std::cin, line)) handleLine(probe, line);
        std::exit(0);
    });
    size_t reported = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reportReceived(probe, reported);
    }
}

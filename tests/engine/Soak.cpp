// Plays random chords, pad hits, keyboard notes and control changes into a running padchorus
// program through JACK, then releases every key, stops the program (which silences everything)
// and checks that nothing was left sounding and that the program's memory did not grow.
//
//   padchorus_soak --program build/app/padchorus --seconds 600 [--seed N]
// Run it inside scripts/with-jack. Exit status 0 means every check passed.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "JackProbe.h"

extern char** environ;

namespace padchorus::test {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = JackProbe::Bytes;

struct Options {
    std::string program;
    int seconds = 10;
    unsigned seed = 1;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string name = argv[index];
        const char* value = argv[index + 1];
        if (name == "--program")
            options.program = value;
        else if (name == "--seconds")
            options.seconds = std::atoi(value);
        else if (name == "--seed")
            options.seed = static_cast<unsigned>(std::atol(value));
        else
            return false;
    }
    return !options.program.empty() && options.seconds > 0 && argc % 2 == 1;
}

// The program runs with a fresh configuration folder, so the default configuration is in force.
pid_t startProgram(const std::string& program, const std::string& home) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.rfind("HOME=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0) {
            variables.push_back(text);
        }
    }
    variables.push_back("HOME=" + home);
    variables.push_back("XDG_CONFIG_HOME=" + home + "/config");
    variables.push_back("PADCHORUS_MIDI_API=jack");
    std::vector<char*> environment;
    for (std::string& text : variables) environment.push_back(text.data());
    environment.push_back(nullptr);
    std::string headless = "--headless";
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), headless.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments.data(),
                    environment.data()) != 0) {
        return -1;
    }
    return pid;
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

bool isRunning(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Which notes a synthesiser listening to the output would be playing.
class SoundingNotes {
public:
    void apply(const Bytes& m) {
        if (m.size() < 2) return;
        const int channel = m[0] & 0x0F;
        const int kind = m[0] & 0xF0;
        if (kind == 0x90 && m.size() == 3 && m[2] > 0) {
            sounding_.insert({channel, m[1]});
            ++played_;
        }
        if (kind == 0x80 || (kind == 0x90 && m.size() == 3 && m[2] == 0))
            sounding_.erase({channel, m[1]});
        if (kind == 0xB0 && m.size() == 3 && m[1] == 123) {
            for (int note = 0; note < 128; ++note) sounding_.erase({channel, note});
        }
    }
    size_t count() const { return sounding_.size(); }
    long played() const { return played_; }
    std::string describe() const {
        std::string text;
        for (const auto& [channel, note] : sounding_) {
            text += " ch" + std::to_string(channel + 1) + ":" + std::to_string(note);
        }
        return text;
    }

private:
    std::set<std::pair<int, int>> sounding_;
    long played_ = 0;
};

// The player: keeps track of every key it holds so that it can let go of all of them.
class RandomPlayer {
public:
    RandomPlayer(JackProbe& probe, unsigned seed) : probe_(probe), random_(seed) {}

    void step(Clock::time_point now) {
        releaseDue(now);
        switch (random_() % 10) {
            case 0:
                changeChord();
                break;
            case 1:
            case 2:
            case 3:
            case 4:
                hit(10, pick({36, 38, 42, 40, 45}), now);
                break;
            case 5:
            case 6:
                hit(2, static_cast<uint8_t>(58 + random_() % 16), now);
                break;
            case 7:
                hit(static_cast<uint8_t>(1 + random_() % 16),
                    static_cast<uint8_t>(30 + random_() % 60), now);
                break;
            default:
                controlChange();
                break;
        }
        ++events_;
    }

    void releaseEverything() {
        for (const Held& held : held_) noteOff(held.channel, held.note);
        held_.clear();
        for (uint8_t note : chord_) noteOff(1, note);
        chord_.clear();
        for (uint8_t channel = 1; channel <= 16; ++channel) {
            for (uint8_t controller : {64, 69})
                send({static_cast<uint8_t>(0xB0 + channel - 1), controller, 0});
        }
    }

    long events() const { return events_; }

private:
    struct Held {
        uint8_t channel;
        uint8_t note;
        Clock::time_point releaseAt;
    };

    uint8_t pick(std::initializer_list<uint8_t> choices) {
        return *(choices.begin() + random_() % choices.size());
    }

    void send(const Bytes& message) {
        probe_.send(message);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    void noteOff(uint8_t channel, uint8_t note) {
        send({static_cast<uint8_t>(0x80 + channel - 1), note, 0});
    }

    void hit(uint8_t channel, uint8_t note, Clock::time_point now) {
        send({static_cast<uint8_t>(0x90 + channel - 1), note,
              static_cast<uint8_t>(1 + random_() % 127)});
        held_.push_back({channel, note, now + std::chrono::milliseconds(5 + random_() % 400)});
    }

    void changeChord() {
        for (uint8_t note : chord_) noteOff(1, note);
        chord_.clear();
        const auto root = static_cast<uint8_t>(48 + random_() % 24);
        const uint8_t third = random_() % 2 == 0 ? 4 : 3;
        for (uint8_t interval : {uint8_t{0}, third, uint8_t{7}}) {
            chord_.push_back(static_cast<uint8_t>(root + interval));
            send({0x90, static_cast<uint8_t>(root + interval), 90});
        }
    }

    void controlChange() {
        const auto channel = static_cast<uint8_t>(random_() % 16);
        send({static_cast<uint8_t>(0xB0 + channel), pick({1, 7, 11, 64, 69, 74}),
              static_cast<uint8_t>(random_() % 128)});
    }

    void releaseDue(Clock::time_point now) {
        for (auto held = held_.begin(); held != held_.end();) {
            if (held->releaseAt > now) {
                ++held;
                continue;
            }
            noteOff(held->channel, held->note);
            held = held_.erase(held);
        }
    }

    JackProbe& probe_;
    std::mt19937 random_;
    std::vector<Held> held_;
    std::vector<uint8_t> chord_;
    long events_ = 0;
};

std::pair<std::string, std::string> waitForEnginePorts(JackProbe& probe, pid_t pid,
                                                       double& readyMs) {
    const auto started = Clock::now();
    while (Clock::now() - started < std::chrono::seconds(10) && isRunning(pid)) {
        const std::string in = probe.findPort("^PadChorus-?[0-9]*:in$", JackPortIsInput);
        const std::string out = probe.findPort("^PadChorus-?[0-9]*:out$", JackPortIsOutput);
        if (!in.empty() && !out.empty()) {
            readyMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            return {in, out};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return {};
}

// What CTest counts as a skipped test.
constexpr int kSkipped = 77;

int runSoak(const Options& options) {
    if (std::getenv("JACK_DEFAULT_SERVER") == nullptr) {
        std::printf("soak skipped: needs a JACK server (run inside scripts/with-jack)\n");
        return kSkipped;
    }
    char homeTemplate[] = "/tmp/padchorus-soak.XXXXXX";
    const char* home = mkdtemp(homeTemplate);
    JackProbe probe("PadChorusSoak", false);
    if (home == nullptr || !probe.ok()) {
        std::fprintf(stderr, "soak: needs a JACK server (run inside scripts/with-jack)\n");
        return 2;
    }
    const pid_t pid = startProgram(options.program, home);
    if (pid < 0) {
        std::fprintf(stderr, "soak: cannot start %s\n", options.program.c_str());
        return 2;
    }
    double readyMs = 0;
    const auto [engineIn, engineOut] = waitForEnginePorts(probe, pid, readyMs);
    if (engineIn.empty() || !probe.connect(probe.outputPort(), engineIn) ||
        !probe.connect(engineOut, probe.inputPort())) {
        std::fprintf(stderr, "soak: the program's ports did not appear\n");
        kill(pid, SIGKILL);
        return 1;
    }
    std::printf("ports ready %.1f ms after start\n", readyMs);

    RandomPlayer player(probe, options.seed);
    SoundingNotes sounding;
    size_t consumed = 0;
    const auto consume = [&] {
        const std::vector<Bytes> received = probe.received();
        for (; consumed < received.size(); ++consumed) sounding.apply(received[consumed]);
    };
    const auto started = Clock::now();
    const auto end = started + std::chrono::seconds(options.seconds);
    const auto warmedUp = started + std::chrono::seconds(options.seconds) / 10;
    long warmRss = -1;
    long maxRss = 0;
    auto nextSample = started;
    while (Clock::now() < end && isRunning(pid)) {
        const auto now = Clock::now();
        player.step(now);
        if (now >= nextSample) {
            const long rss = residentKilobytes(pid);
            maxRss = std::max(maxRss, rss);
            if (warmRss < 0 && now >= warmedUp) warmRss = rss;
            nextSample = now + std::chrono::seconds(1);
            consume();
            probe.clearReceived();
            consumed = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool aliveThroughout = isRunning(pid);
    player.releaseEverything();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    consume();
    const size_t hangingBeforeStop = sounding.count();
    const std::string hangingNotes = sounding.describe();
    const long endRss = residentKilobytes(pid);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    consume();
    const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const long growth = endRss - warmRss;

    std::printf("events sent %ld over %d s (seed %u)\n", player.events(), options.seconds,
                options.seed);
    std::printf("notes played %ld\n", sounding.played());
    std::printf("notes sounding after every key was released: %zu%s\n", hangingBeforeStop,
                hangingNotes.c_str());
    std::printf("notes sounding after stop: %zu\n", sounding.count());
    std::printf("resident memory: %ld kB after warm-up, %ld kB at the end, %ld kB at most\n",
                warmRss, endRss, maxRss);
    std::printf("program %s\n", !aliveThroughout ? "died during the run"
                                : cleanExit      ? "ended cleanly"
                                                 : "did not end cleanly");
    const bool passed = sounding.played() > 0 && aliveThroughout && cleanExit &&
                        hangingBeforeStop == 0 && sounding.count() == 0 && growth < 1024;
    std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
    return passed ? 0 : 1;
}

}  // namespace
}  // namespace padchorus::test

int main(int argc, char** argv) {
    padchorus::test::Options options;
    if (!padchorus::test::parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: padchorus_soak --program PATH [--seconds N] [--seed N]\n");
        return 2;
    }
    return padchorus::test::runSoak(options);
}

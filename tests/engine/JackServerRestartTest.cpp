#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Eventually.h"
#include "JackProbe.h"
#include "engine/MidiEngine.h"
#include "engine/jack/JackMidiPorts.h"

extern char** environ;

namespace padchorus::test {
namespace {

using Bytes = JackProbe::Bytes;

constexpr const char* kPortsOnlyOurOwn =
    R"({"inputs":[{"name":"PadChorus","online":true}],"outputs":[{"name":"PadChorus","online":true}]})";

// A JACK server of this test's own with the dummy driver, which the test stops and starts;
// JACK_DEFAULT_SERVER points at it while the test runs. Only the started process is signalled.
// Its output is kept to say why it did not start.
class PrivateJackServer {
public:
    PrivateJackServer()
        : name_("padchorus-restart-" + std::to_string(getpid())),
          log_(::testing::TempDir() + name_ + ".log") {
        if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) previous_ = previous;
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    }

    ~PrivateJackServer() {
        stop(SIGTERM);
        if (previous_.empty()) {
            unsetenv("JACK_DEFAULT_SERVER");
        } else {
            setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
        }
        std::remove(log_.c_str());
    }

    ::testing::AssertionResult start() {
        const std::string command =
            "exec jackd -n " + name_ + " -d dummy -r 48000 -p 256 >" + log_ + " 2>&1";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = -1;
            return ::testing::AssertionFailure() << "jackd could not be spawned";
        }
        // A loaded machine (the other suites run beside this one) can take jackd several
        // seconds to answer.
        if (eventually([this] { return serverAnswers() || hasExited(); }, 30000) && pid_ > 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "jackd did not answer; it printed:\n" << output();
    }

    void stop(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    static bool serverAnswers() {
        jack_status_t status{};
        jack_client_t* client = jack_client_open("RestartTestProbe", JackNoStartServer, &status);
        if (client == nullptr) return false;
        jack_client_close(client);
        return true;
    }

    bool hasExited() {
        if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

    std::string output() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string name_;
    std::string log_;
    std::string previous_;
    pid_t pid_ = -1;
};

// Our ports exist a moment before the reconnected client is activated, and what reaches them
// in that moment is lost, so the chord and the hit are played again until a tone answers.
bool chordToneArrives(JackProbe& probe) {
    const auto toneReceived = [&] {
        for (const Bytes& m : probe.received()) {
            if (m.size() == 3 && m[0] == 0x92 && m[2] > 0) return true;
        }
        return false;
    };
    for (int attempt = 0; attempt < 6; ++attempt) {
        for (uint8_t note : {60, 64, 67}) probe.send({0x90, note, 100});
        probe.send({0x99, 42, 100});
        probe.send({0x89, 42, 0});
        if (eventually(toneReceived, 500)) return true;
    }
    return false;
}

class JackServerRestart : public ::testing::TestWithParam<int> {};

TEST_P(JackServerRestart, theEngineRunsOnWithoutPortsAndReconnectsWhenTheServerReturns) {
    PrivateJackServer server;
    ASSERT_TRUE(server.start());
    MidiEngine engine(createJackMidiPorts());
    engine.start();
    {
        JackProbe keys("Keys", true);
        ASSERT_TRUE(keys.ok());
        ASSERT_TRUE(eventually(
            [&] {
                return engine.getDeviceListJson().find("Keys:out\",\"online\":true") !=
                       std::string::npos;
            },
            3000));
    }

    server.stop(GetParam());
    EXPECT_TRUE(eventually([&] { return engine.getDeviceListJson() == kPortsOnlyOurOwn; }, 5000))
        << engine.getDeviceListJson();
    engine.testPad(0, 0);
    engine.panic();

    ASSERT_TRUE(server.start());
    JackProbe player("PadChorusPlayer", false);
    ASSERT_TRUE(player.ok());
    ASSERT_TRUE(eventually([&] { return !player.findPort("^PadChorus:in$", 0).empty(); }, 5000));
    ASSERT_TRUE(player.connect(player.outputPort(), "PadChorus:in"));
    ASSERT_TRUE(player.connect("PadChorus:out", player.inputPort()));
    EXPECT_TRUE(chordToneArrives(player));
    JackProbe keys("Keys", true);
    EXPECT_TRUE(eventually(
        [&] {
            return engine.getDeviceListJson().find("Keys:out\",\"online\":true") !=
                   std::string::npos;
        },
        3000))
        << engine.getDeviceListJson();
    engine.stop();
}

TEST(JackServerLate, anEngineStartedBeforeTheServerOpensItsPortsOnceTheServerRuns) {
    PrivateJackServer server;
    MidiEngine engine(createJackMidiPorts());
    engine.start();
    EXPECT_EQ(engine.getDeviceListJson(), kPortsOnlyOurOwn);
    ASSERT_TRUE(server.start());
    JackProbe player("PadChorusPlayer", false);
    ASSERT_TRUE(player.ok());
    ASSERT_TRUE(eventually([&] { return !player.findPort("^PadChorus:in$", 0).empty(); }, 5000));
    ASSERT_TRUE(eventually([&] { return !player.findPort("^PadChorus:out$", 0).empty(); }, 1000));
    ASSERT_TRUE(player.connect(player.outputPort(), "PadChorus:in"));
    ASSERT_TRUE(player.connect("PadChorus:out", player.inputPort()));
    EXPECT_TRUE(chordToneArrives(player));
    engine.stop();
}

INSTANTIATE_TEST_SUITE_P(StoppedOrCrashed, JackServerRestart, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "stopped" : "crashed");
                         });

}  // namespace
}  // namespace padchorus::test

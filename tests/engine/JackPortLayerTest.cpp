#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "Eventually.h"
#include "JackProbe.h"
#include "engine/MidiEngine.h"
#include "engine/jack/JackMidiPorts.h"
#include "engine/jack/SystemMidiPorts.h"

extern char** environ;

namespace padchorus::test {
namespace {

using Bytes = JackProbe::Bytes;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool isChordNoteOn(const Bytes& m) {
    return m.size() == 3 && m[0] == 0x92 && m[2] > 0;
}

int chordNoteOns(JackProbe& probe) {
    const std::vector<Bytes> received = probe.received();
    return static_cast<int>(std::count_if(received.begin(), received.end(), isChordNoteOn));
}

std::string clientOf(const std::string& port) {
    return port.substr(0, port.find(':'));
}

bool skipWithoutServer() {
    return std::getenv("JACK_DEFAULT_SERVER") == nullptr;
}

// The engine on the JACK layer, a keyboard-and-pads client feeding its virtual input and a
// separate listener on its virtual output, so the graph runs sender, engine, listener in that
// order within one cycle. Both probes carry the product name, so the engine never opens them.
class JackLayer : public ::testing::Test {
protected:
    void SetUp() override {
        if (skipWithoutServer())
            GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
        engine_ = std::make_unique<MidiEngine>(createJackMidiPorts());
        engine_->start();
        sender_ = std::make_unique<JackProbe>("PadChorusSender", false);
        listener_ = std::make_unique<JackProbe>("PadChorusListener", false);
        ASSERT_TRUE(sender_->ok() && listener_->ok());
        ASSERT_TRUE(sender_->connect(sender_->outputPort(), "PadChorus:in"));
        ASSERT_TRUE(listener_->connect("PadChorus:out", listener_->inputPort()));
    }

    void TearDown() override {
        if (engine_) engine_->stop();
    }

    void holdChord() {
        for (uint8_t note : {60, 64, 67}) sender_->send({0x90, note, 100});
        const uint64_t cycles = sender_->cycles();
        ASSERT_TRUE(eventually([&] { return sender_->cycles() > cycles + 4; }, 1000));
    }

    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<JackProbe> sender_;
    std::unique_ptr<JackProbe> listener_;
};

// A hit that meets the timer holding the engine lock waits for the next cycle by design, which
// a loaded machine makes happen now and then; a hit taken through the queue for other threads
// would never leave in its own cycle.
TEST_F(JackLayer, aPadHitLeavesInTheSameCycleItArrivedIn) {
    holdChord();
    constexpr int kHits = 8;
    int inTheSameCycle = 0;
    for (int hit = 0; hit < kHits; ++hit) {
        listener_->clearReceived();
        sender_->send({0x99, 42, 100});
        ASSERT_TRUE(eventually([&] { return chordNoteOns(*listener_) == 1; }, 1000));
        const std::vector<Bytes> received = listener_->received();
        const std::vector<jack_nframes_t> frames = listener_->receivedFrames();
        const auto noteOn = std::find_if(received.begin(), received.end(), isChordNoteOn);
        if (frames[noteOn - received.begin()] == sender_->lastSentFrame()) ++inTheSameCycle;
        sender_->send({0x89, 42, 0});
    }
    EXPECT_GE(inTheSameCycle, kHits / 2) << "one cycle is " << sender_->bufferSize() << " frames";
}

TEST_F(JackLayer, aHitArrivingWhileTheEngineIsBusyIsPlayedOnceTheEngineIsFree) {
    holdChord();
    listener_->clearReceived();
    engine_->withLockedState([&](EngineState&, PortSender&) {
        sender_->send({0x99, 42, 100});
        const uint64_t cycles = sender_->cycles();
        eventually([&] { return sender_->cycles() > cycles + 4; }, 1000);
        return 0;
    });
    EXPECT_TRUE(eventually([&] { return chordNoteOns(*listener_) == 1; }, 1000));
    sender_->send({0x89, 42, 0});
    EXPECT_TRUE(eventually([&] { return listener_->received().size() >= 2; }, 1000));
    EXPECT_EQ(chordNoteOns(*listener_), 1);
}

TEST_F(JackLayer, thirtyDevicesAreOpenedThroughOneClientOfItsOwn) {
    std::vector<std::unique_ptr<JackProbe>> devices;
    for (int index = 0; index < 30; ++index) {
        devices.push_back(std::make_unique<JackProbe>("Device" + std::to_string(index), true));
        ASSERT_TRUE(devices.back()->ok());
    }
    ASSERT_TRUE(eventually(
        [&] {
            const std::string list = engine_->getDeviceListJson();
            for (int index = 0; index < 30; ++index) {
                const std::string device = "Device" + std::to_string(index);
                if (!contains(list, "{\"name\":\"" + device + ":out\",\"online\":true}") ||
                    !contains(list, "{\"name\":\"" + device + ":in\",\"online\":true}"))
                    return false;
            }
            return true;
        },
        5000))
        << engine_->getDeviceListJson();

    std::set<std::string> engineClients;
    for (const std::string& port : sender_->allPorts()) {
        const std::string client = clientOf(port);
        if (client.rfind("PadChorus", 0) == 0 && client != "PadChorusSender" &&
            client != "PadChorusListener")
            engineClients.insert(client);
    }
    EXPECT_EQ(engineClients, std::set<std::string>{"PadChorus"});
    for (const auto& device : devices) {
        for (const std::string& port : {device->outputPort(), device->inputPort()}) {
            const std::vector<std::string> linked = sender_->connections(port);
            ASSERT_EQ(linked.size(), 1u) << port;
            EXPECT_EQ(clientOf(linked[0]), "PadChorus") << port;
        }
    }
}

TEST(JackPortLayer, reportsPortsComingAndGoingButNotItsOwn) {
    if (skipWithoutServer()) GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
    auto ports = createJackMidiPorts();
    int changes = 0;
    ASSERT_TRUE(ports->watchPortChanges([&] { ++changes; }));
    auto ownOutput = ports->createVirtualOutput("PadChorus");
    ASSERT_NE(ownOutput, nullptr);
    auto device = std::make_unique<JackProbe>("Pads", true);
    ASSERT_TRUE(eventually([&] { return changes == 1; }, 2000)) << changes;
    auto link = ports->openOutput({"Pads:in", "Pads:in"});
    ASSERT_NE(link, nullptr);
    device.reset();
    EXPECT_TRUE(eventually([&] { return changes == 2; }, 2000)) << changes;
    link.reset();
    ownOutput.reset();
    auto another = std::make_unique<JackProbe>("Keys", true);
    EXPECT_TRUE(eventually([&] { return changes == 3; }, 2000)) << changes;
}

TEST(JackPortLayer, keepsTheTimerBelowJacksRealTimeThreads) {
    if (skipWithoutServer()) GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
    auto ports = createJackMidiPorts();
    JackProbe probe("PadChorusPriority", false);
    ASSERT_TRUE(probe.ok());
    const int jackPriority = probe.clientPriority();
    if (jackPriority < 0) {
        EXPECT_EQ(ports->timerRealtimePriority(), 0);
    } else {
        EXPECT_GT(ports->timerRealtimePriority(), 0);
        EXPECT_LT(ports->timerRealtimePriority(), std::max(jackPriority, 2));
    }
}

struct BackendChoice {
    const char* variable;  // nullptr: not set
    const char* withSequencer;
    const char* withoutSequencer;
};

TEST(JackPortLayer, theBackendVariableIsReadInAnyCaseAndAnUnknownValueLeavesTheChoiceAutomatic) {
    if (skipWithoutServer()) GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
    const bool sequencer = access("/dev/snd/seq", R_OK | W_OK) == 0;
    const BackendChoice choices[] = {
        {"jack", "jack", "jack"}, {"JACK", "jack", "jack"},  {"Jack", "jack", "jack"},
        {"ALSA", "alsa", "none"}, {"alsa", "alsa", "none"},  {"rtmidi", "alsa", "jack"},
        {"", "alsa", "jack"},     {nullptr, "alsa", "jack"},
    };
    const char* before = std::getenv("PADCHORUS_MIDI_API");
    const std::string saved = before != nullptr ? before : "";
    for (const BackendChoice& choice : choices) {
        if (choice.variable != nullptr) {
            setenv("PADCHORUS_MIDI_API", choice.variable, 1);
        } else {
            unsetenv("PADCHORUS_MIDI_API");
        }
        EXPECT_STREQ(createSystemMidiPorts()->apiName(),
                     sequencer ? choice.withSequencer : choice.withoutSequencer)
            << (choice.variable != nullptr ? choice.variable : "(not set)");
    }
    if (before != nullptr) {
        setenv("PADCHORUS_MIDI_API", saved.c_str(), 1);
    } else {
        unsetenv("PADCHORUS_MIDI_API");
    }
}

}  // namespace
}  // namespace padchorus::test

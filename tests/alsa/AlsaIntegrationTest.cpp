#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "../engine/Eventually.h"
#include "AlsaProbe.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "engine/alsa/AlsaMidiPorts.h"
#include "engine/jack/SystemMidiPorts.h"

namespace padchorus::test {
namespace {

// The first virmidi card: four kernel clients, like a USB interface with four ports.
constexpr const char* kDeviceName = "Virtual Raw MIDI 0-0:VirMIDI 0-0";
constexpr const char* kDeviceRaw = "/dev/snd/midiC0D0";
constexpr const char* kVirmidiDriver = "/sys/bus/platform/drivers/snd_virmidi/";
const snd_seq_addr_t kMidiThrough{14, 0};

// Waits while the message thread stays busy, so the program hears of nothing meanwhile.
bool waitWithoutEvents(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

bool writeSysfs(const std::string& file, const std::string& text) {
    std::ofstream out(kVirmidiDriver + file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

int countNoteOns(const std::vector<Bytes>& messages, uint8_t channel) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const Bytes& m) {
        return m.size() == 3 && m[0] == 0x90 + channel - 1 && m[2] > 0;
    }));
}

bool hasNoteOff(const std::vector<Bytes>& messages, uint8_t channel) {
    return std::any_of(messages.begin(), messages.end(), [&](const Bytes& m) {
        return m.size() == 3 &&
               (m[0] == 0x80 + channel - 1 || (m[0] == 0x90 + channel - 1 && m[2] == 0));
    });
}

bool isChordTone(uint8_t note) {
    const int pitchClass = note % 12;
    return pitchClass == 0 || pitchClass == 4 || pitchClass == 7;
}

// These tests load and unplug kernel devices, so they run only in the guest that
// scripts/with-alsa-vm boots, never against a developer's own sequencer.
bool inSequencerGuest() {
    return std::getenv("PADCHORUS_IN_ALSA_VM") != nullptr && access("/dev/snd/seq", R_OK) == 0;
}

// The engine on the sequencer layer, with a probe program connected to "PadChorus" both ways
// by name, as a user does with aconnect. The probe's port name holds the product name, so the
// engine does not also open it as a device.
class AlsaEngine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inSequencerGuest()) GTEST_SKIP() << "needs scripts/with-alsa-vm";
        engine_ = std::make_unique<MidiEngine>(createAlsaMidiPorts());
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        probe_ = std::make_unique<AlsaProbe>("Probe", "PadChorus probe");
        ASSERT_TRUE(probe_->ok());
        ASSERT_TRUE(run("aconnect Probe PadChorus"));
        ASSERT_TRUE(run("aconnect PadChorus Probe"));
    }

    void TearDown() override {
        if (engine_) engine_->stop();
    }

    void holdChord() {
        for (uint8_t note : {60, 64, 67}) probe_->send({0x90, note, 100});
    }

    bool listedOnline(const std::string& name) {
        return contains(engine_->getDeviceListJson(),
                        "{\"name\":\"" + name + "\",\"online\":true}");
    }

    void routePadsThrough(const char* device) {
        engine_->withLockedState([device](EngineState& state, PortSender& output) {
            setText(state.config.controllers[1].inputDevice, device);
            setText(state.config.controllers[1].outputDevice, device);
            state.applyConfiguration(output);
        });
    }

    // A hit before the program has heard that a device is back is lost, as on stage; the
    // player hits again.
    bool hitPlaysChordTone(RawMidiDevice& pads) {
        for (int hit = 0; hit < 20; ++hit) {
            pads.write({0x99, 42, 100});
            pads.write({0x89, 42, 0});
            if (eventually([&] { return countNoteOns(pads.received(), 3) >= 1; }, 150)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
    std::unique_ptr<AlsaProbe> probe_;
};

TEST_F(AlsaEngine, aPadHitThroughThePortsNamedPadChorusPlaysAChordToneUntilReleased) {
    holdChord();
    probe_->send({0x99, 42, 100});
    ASSERT_TRUE(eventually([&] { return countNoteOns(probe_->received(), 3) == 1; }));
    const std::vector<Bytes> received = probe_->received();
    const auto noteOn = std::find_if(received.begin(), received.end(),
                                     [](const Bytes& m) { return m[0] == 0x92 && m[2] > 0; });
    EXPECT_TRUE(isChordTone((*noteOn)[1])) << int((*noteOn)[1]);
    probe_->send({0x89, 42, 0});
    EXPECT_TRUE(eventually([&] { return hasNoteOff(probe_->received(), 3); }));
}

TEST_F(AlsaEngine, theProgramIsOneClientAndNeverConnectsToMidiThrough) {
    ASSERT_TRUE(eventually([&] { return listedOnline(kDeviceName); }));
    EXPECT_EQ(probe_->clientsNamed("PadChorus"), 1);
    EXPECT_EQ(probe_->connectionCount(kMidiThrough, true), 0);
    EXPECT_EQ(probe_->connectionCount(kMidiThrough, false), 0);
    EXPECT_FALSE(contains(engine_->getDeviceListJson(), "Midi Through"));
}

TEST_F(AlsaEngine, aHardwareDeviceIsListedOpenedAndPlayedThrough) {
    ASSERT_TRUE(eventually([&] { return listedOnline(kDeviceName); }));
    routePadsThrough(kDeviceName);
    RawMidiDevice pads(kDeviceRaw);
    ASSERT_TRUE(pads.ok());
    holdChord();
    EXPECT_TRUE(hitPlaysChordTone(pads));
    EXPECT_EQ(countNoteOns(probe_->received(), 3), 0);
}

// Unplugged and plugged again before the program had a moment to look: the device keeps its
// address and its place in the engine, but the system dropped the links to it.
TEST_F(AlsaEngine, aDeviceRepluggedInAMomentPlaysAtOnce) {
    ASSERT_TRUE(eventually([&] { return listedOnline(kDeviceName); }));
    routePadsThrough(kDeviceName);
    holdChord();
    ASSERT_TRUE(writeSysfs("unbind", "snd_virmidi.0"));
    ASSERT_TRUE(waitWithoutEvents([] { return access(kDeviceRaw, F_OK) != 0; }));
    ASSERT_TRUE(writeSysfs("bind", "snd_virmidi.0"));
    ASSERT_TRUE(waitWithoutEvents([] { return access(kDeviceRaw, W_OK) == 0; }));
    RawMidiDevice pads(kDeviceRaw);
    ASSERT_TRUE(pads.ok());
    EXPECT_TRUE(hitPlaysChordTone(pads));
}

TEST_F(AlsaEngine, aDeviceUnpluggedIsListedNoMoreAndPlaysAgainWhenBack) {
    ASSERT_TRUE(eventually([&] { return listedOnline(kDeviceName); }));
    routePadsThrough(kDeviceName);
    holdChord();
    ASSERT_TRUE(writeSysfs("unbind", "snd_virmidi.0"));
    EXPECT_TRUE(eventually([&] { return !contains(engine_->getDeviceListJson(), kDeviceName); }));
    ASSERT_TRUE(writeSysfs("bind", "snd_virmidi.0"));
    ASSERT_TRUE(eventually([&] { return listedOnline(kDeviceName); }));
    RawMidiDevice pads(kDeviceRaw);
    ASSERT_TRUE(pads.ok());
    EXPECT_TRUE(hitPlaysChordTone(pads));
}

// A program's port (a user client) is listed but linked only while a setting names it, and
// then only in the direction the setting names; learn and trace hear it like the virtual input.
TEST_F(AlsaEngine, aProgramsPortIsLinkedOnlyWhileASettingNamesIt) {
    AlsaProbe program("Sequencer", "seq");
    ASSERT_TRUE(program.ok());
    const std::string name = "Sequencer:seq";
    ASSERT_TRUE(eventually([&] {
        return contains(engine_->getDeviceListJson(),
                        "{\"name\":\"" + name + "\",\"online\":false}");
    })) << engine_->getDeviceListJson();
    EXPECT_EQ(program.connectionCount(program.address(), true), 0);
    EXPECT_EQ(program.connectionCount(program.address(), false), 0);

    std::vector<std::string> traced;
    engine_->setOnMidiTrace([&](const std::string&, int, int, int, const std::string& source) {
        traced.push_back(source.substr(0, source.rfind('|')));
    });
    engine_->setMidiTraceEnabled(true);
    ASSERT_TRUE(configuration_->applyJson("{\"chordInputDevice\":\"" + name + "\"}").applied());
    EXPECT_EQ(program.connectionCount(program.address(), true), 1);
    EXPECT_EQ(program.connectionCount(program.address(), false), 0)
        << "nothing of ours may send to a program we read from";
    program.send({0x90, 60, 100});
    probe_->send({0x90, 62, 100});
    EXPECT_TRUE(eventually([&] {
        return std::count(traced.begin(), traced.end(), name) == 1 &&
               std::count(traced.begin(), traced.end(), "PadChorus") == 1;
    }));

    ASSERT_TRUE(configuration_->applyJson(R"({"chordInputDevice":""})").applied());
    EXPECT_EQ(program.connectionCount(program.address(), true), 0);
    EXPECT_EQ(probe_->connectionCount(probe_->address(), true), 1) << "the user's link stays";
}

TEST_F(AlsaEngine, refreshKeepsTheConnectionsUsersMadeToPadChorus) {
    const int client = probe_->clientNamed("PadChorus");
    ASSERT_GE(client, 0);
    const snd_seq_addr_t padChorus{static_cast<unsigned char>(client), 0};
    engine_->refreshMidiDevices();
    EXPECT_TRUE(probe_->connected(probe_->address(), padChorus));
    EXPECT_TRUE(probe_->connected(padChorus, probe_->address()));
    // What is played while the refresh runs is not heard; the player plays again.
    bool played = false;
    for (int attempt = 0; attempt < 20 && !played; ++attempt) {
        holdChord();
        probe_->send({0x99, 42, 100});
        probe_->send({0x89, 42, 0});
        played = eventually([&] { return countNoteOns(probe_->received(), 3) >= 1; }, 150);
    }
    EXPECT_TRUE(played);
}

TEST(AlsaBackend, isChosenWhereTheSystemHasASequencer) {
    if (!inSequencerGuest()) GTEST_SKIP() << "needs scripts/with-alsa-vm";
    unsetenv("PADCHORUS_MIDI_API");
    EXPECT_STREQ(createSystemMidiPorts()->apiName(), "alsa");
}

std::vector<std::string> inputNames(MidiPortSystem& ports) {
    std::vector<std::string> names;
    for (const MidiPortInfo& port : ports.listInputs()) names.push_back(port.name);
    return names;
}

TEST(AlsaBackend, twoIdenticalCardsGetDistinctNamesThatSurviveReplugging) {
    if (!inSequencerGuest()) GTEST_SKIP() << "needs scripts/with-alsa-vm";
    ASSERT_TRUE(run("modprobe -r snd_virmidi && modprobe snd_virmidi enable=1,1"));
    auto ports = createAlsaMidiPorts();
    const std::vector<std::string> before = inputNames(*ports);
    std::vector<std::string> unique = before;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(before.size(), 8u);
    EXPECT_EQ(unique.size(), before.size());

    ASSERT_TRUE(writeSysfs("unbind", "snd_virmidi.1"));
    ASSERT_TRUE(writeSysfs("bind", "snd_virmidi.1"));
    EXPECT_TRUE(eventually([&] { return inputNames(*ports) == before; }));
    ports.reset();
    ASSERT_TRUE(run("modprobe -r snd_virmidi && modprobe snd_virmidi"));
}

// Stands in for an engine that is slow to take its messages: the first one holds the MIDI
// thread until the test lets go, while the kernel buffer fills and overflows behind it.
class StallingReceiver : public MidiInputReceiver {
public:
    void handleIncomingMidiMessage(const MidiInputPort&, const uint8_t* bytes,
                                   size_t size) override {
        std::unique_lock<std::mutex> lock(mutex_);
        messages_.emplace_back(bytes, bytes + size);
        released_.wait(lock, [&] { return !stalled_; });
    }

    void stall() {
        std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = true;
    }

    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stalled_ = false;
        }
        released_.notify_all();
    }

    std::vector<Bytes> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
    std::vector<Bytes> messages_;
};

// Note number -> on minus off as delivered; anything above zero is a note left sounding.
std::vector<int> sounding(const std::vector<Bytes>& messages) {
    std::vector<int> balance(128, 0);
    for (const Bytes& m : messages) {
        if (m.size() != 3) continue;
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0) ++balance[m[1]];
        if ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0)) balance[m[1]] = 0;
    }
    return balance;
}

int overrunWarnings = 0;

void countOverrunWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains("overrun")) ++overrunWarnings;
}

TEST(AlsaBackend, aFloodPastTheKernelBufferLeavesNothingSoundingAndIsReportedOnce) {
    if (!inSequencerGuest()) GTEST_SKIP() << "needs scripts/with-alsa-vm";
    auto ports = createAlsaMidiPorts();
    ASSERT_TRUE(ports->watchPortChanges([] {}));
    AlsaProbe keyboard("Keyboard", "Keys");
    StallingReceiver receiver;
    auto input = ports->openInput({"Keyboard:Keys", keyboard.identifier()}, receiver);
    ASSERT_TRUE(input);
    overrunWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(&countOverrunWarnings);

    for (int flood = 0; flood < 2; ++flood) {
        receiver.stall();
        keyboard.send({0x90, 60, 100});
        ASSERT_TRUE(eventually([&] { return !receiver.messages().empty(); }));
        for (int i = 0; i < 3000; ++i) keyboard.send({0xB0, 1, static_cast<uint8_t>(i % 128)});
        keyboard.send({0x80, 60, 0});
        receiver.release();
        EXPECT_TRUE(eventually([&] { return sounding(receiver.messages())[60] == 0; }));
    }
    eventually([] { return overrunWarnings > 0; });
    qInstallMessageHandler(previous);
    EXPECT_EQ(overrunWarnings, 1);
}

}  // namespace
}  // namespace padchorus::test

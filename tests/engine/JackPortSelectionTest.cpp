#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Eventually.h"
#include "JackProbe.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "engine/jack/JackMidiPorts.h"

namespace padchorus::test {
namespace {

bool linkedToUs(JackProbe& probe, const std::string& port) {
    const std::vector<std::string> links = probe.connections(port);
    return std::any_of(links.begin(), links.end(),
                       [](const std::string& peer) { return peer.rfind("PadChorus:", 0) == 0; });
}

bool listedAs(MidiEngine& engine, const std::string& name, bool online) {
    const std::string entry =
        "{\"name\":\"" + name + "\",\"online\":" + (online ? "true" : "false") + "}";
    return engine.getDeviceListJson().find(entry) != std::string::npos;
}

// The engine on the JACK layer beside a hardware device (ports flagged physical, as a sound
// card's appear) and a program ("Arp", a sequencer with an input and an output), plus a player
// on the virtual input. The player's name holds the product name, so the engine leaves it alone.
class JackPortSelection : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr)
            GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
        hardware_ = std::make_unique<JackProbe>("Hardware", true);
        program_ = std::make_unique<JackProbe>("Arp", false);
        player_ = std::make_unique<JackProbe>("PadChorusPlayer", false);
        ASSERT_TRUE(hardware_->ok() && program_->ok() && player_->ok());
        engine_ = std::make_unique<MidiEngine>(createJackMidiPorts());
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        ASSERT_TRUE(player_->connect(player_->outputPort(), "PadChorus:in"));
    }

    void TearDown() override {
        if (engine_) engine_->stop();
    }

    void setConfig(const std::string& json) {
        ASSERT_TRUE(configuration_->applyJson(json).applied()) << json;
    }

    std::unique_ptr<JackProbe> hardware_;
    std::unique_ptr<JackProbe> program_;
    std::unique_ptr<JackProbe> player_;
    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
};

TEST_F(JackPortSelection, hardwareIsLinkedAndAProgramOnlyWhileASettingNamesItsPort) {
    EXPECT_TRUE(linkedToUs(*hardware_, hardware_->outputPort()));
    EXPECT_TRUE(linkedToUs(*hardware_, hardware_->inputPort()));
    EXPECT_FALSE(linkedToUs(*program_, program_->outputPort()));
    EXPECT_FALSE(linkedToUs(*program_, program_->inputPort()));
    EXPECT_TRUE(listedAs(*engine_, "Arp:out", false)) << engine_->getDeviceListJson();
    EXPECT_TRUE(listedAs(*engine_, "Arp:in", false));

    setConfig(R"({"chordInputDevice":"Arp:out"})");
    EXPECT_TRUE(eventually([&] { return linkedToUs(*program_, program_->outputPort()); }));
    EXPECT_TRUE(listedAs(*engine_, "Arp:out", true));
    EXPECT_FALSE(linkedToUs(*program_, program_->inputPort()))
        << "an output of ours linked to a program we read from would close a loop";

    setConfig(R"({"chordInputDevice":"","rootDetectDevice":"Arp:in"})");
    EXPECT_TRUE(eventually([&] { return !linkedToUs(*program_, program_->outputPort()); }));
    EXPECT_TRUE(eventually([&] { return linkedToUs(*program_, program_->inputPort()); }));

    setConfig(R"({"rootDetectDevice":""})");
    EXPECT_TRUE(eventually([&] { return !linkedToUs(*program_, program_->inputPort()); }));
    EXPECT_TRUE(listedAs(*engine_, "Arp:in", false));
    EXPECT_TRUE(linkedToUs(*hardware_, hardware_->outputPort())) << "hardware stays linked";
}

// Also across a refresh, which makes the virtual input again: what the user links to it keeps
// arriving once the refresh is done.
TEST_F(JackPortSelection, linksTheUserMadeToOurPortsAreLeftAsTheyAre) {
    ASSERT_TRUE(program_->connect(program_->outputPort(), "PadChorus:in"));
    ASSERT_TRUE(program_->connect("PadChorus:out", program_->inputPort()));
    const auto ourLinks = [&] { return program_->connections(program_->outputPort()).size(); };
    setConfig(R"({"chordInputDevice":"Arp:out"})");
    ASSERT_TRUE(eventually([&] { return ourLinks() == 2; }));
    setConfig(R"({"chordInputDevice":""})");
    ASSERT_TRUE(eventually([&] { return ourLinks() == 1; }));

    int traced = 0;
    engine_->setOnMidiTrace([&](const std::string&, int, int, int, const std::string& source) {
        if (source.rfind("PadChorus|", 0) == 0) ++traced;
    });
    engine_->setMidiTraceEnabled(true);
    engine_->refreshMidiDevices();
    EXPECT_TRUE(eventually([&] {
        program_->send({0xB0, 7, 100});
        return traced > 0;
    }));
    EXPECT_EQ(program_->connections(program_->outputPort()),
              std::vector<std::string>{"PadChorus:in"});
    EXPECT_EQ(program_->connections(program_->inputPort()),
              std::vector<std::string>{"PadChorus:out"});
}

// Learn and trace watch every way in: an opened hardware port, a program's port a setting
// named, and the virtual input.
TEST_F(JackPortSelection, learnAndTraceHearOpenedPortsAndTheVirtualInput) {
    std::vector<std::string> traced;
    std::vector<int> learned;
    engine_->setOnMidiTrace(
        [&](const std::string&, int, int number, int, const std::string& deviceAndTime) {
            traced.push_back(deviceAndTime.substr(0, deviceAndTime.rfind('|')) + " " +
                             std::to_string(number));
        });
    engine_->setOnMidiLearn([&](int note) { learned.push_back(note); });
    setConfig(R"({"transposeInputDevice":"Arp:out"})");
    ASSERT_TRUE(eventually([&] { return linkedToUs(*program_, program_->outputPort()); }));
    engine_->setMidiTraceEnabled(true);

    const struct {
        JackProbe& probe;
        uint8_t note;
        const char* port;
    } sources[] = {
        {*hardware_, 40, "Hardware:out"}, {*program_, 41, "Arp:out"}, {*player_, 42, "PadChorus"}};
    for (const auto& source : sources) {
        engine_->startMidiLearn(-1, 0);
        source.probe.send({0x90, source.note, 100});
        const std::string expected = std::string(source.port) + " " + std::to_string(source.note);
        EXPECT_TRUE(eventually([&] {
            return std::find(traced.begin(), traced.end(), expected) != traced.end();
        })) << expected;
        EXPECT_TRUE(eventually([&] {
            return std::find(learned.begin(), learned.end(), source.note) != learned.end();
        })) << expected;
        source.probe.send({0x80, source.note, 0});
    }
}

}  // namespace
}  // namespace padchorus::test

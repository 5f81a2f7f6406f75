#include <algorithm>

#include "EngineFixture.h"

namespace padchorus::test {
namespace {

bool sentNoteOn(const std::vector<Bytes>& sent, uint8_t channel) {
    return std::any_of(sent.begin(), sent.end(), [&](const Bytes& m) {
        return m.size() == 3 && m[0] == 0x90 + channel - 1 && m[2] > 0;
    });
}

class MidiEnginePorts : public EngineFixture {
protected:
    // C major on the chord channel; the core takes a new chord on its next ticks.
    void holdChord() {
        for (uint8_t note : {60, 64, 67}) sendToVirtualInput({0x90, note, 100});
        ASSERT_TRUE(tickUntil([&] {
            return engine_->withLockedState(
                [](EngineState& state, PortSender&) { return !state.chordSet.empty(); });
        }));
    }
};

bool listsAs(const std::string& list, const std::string& name, bool online) {
    const std::string entry =
        "{\"name\":\"" + name + "\",\"online\":" + (online ? "true" : "false") + "}";
    return list.find(entry) != std::string::npos;
}

TEST_F(MidiEnginePorts, startCreatesTheVirtualPortsAndOpensEveryHardwarePort) {
    ports_->inputs.push_back({"Pads", "pads-1", true});
    startEngine();
    EXPECT_NE(ports_->openInputFor(virtualKey()), nullptr);
    EXPECT_NE(ports_->openInputFor("keys-1"), nullptr);
    EXPECT_NE(ports_->openInputFor("pads-1"), nullptr);
    EXPECT_TRUE(ports_->isOutputOpen(virtualKey()));
    EXPECT_TRUE(ports_->isOutputOpen("synth-1"));
}

TEST_F(MidiEnginePorts, aProgramsPortsAreListedButOpenedOnlyWhileASettingNamesThem) {
    ports_->inputs.push_back({"Arp:out", "arp-out"});
    ports_->outputs.push_back({"Arp:in", "arp-in"});
    startEngine();
    EXPECT_EQ(ports_->openInputFor("arp-out"), nullptr);
    EXPECT_FALSE(ports_->isOutputOpen("arp-in"));
    EXPECT_TRUE(listsAs(engine_->getDeviceListJson(), "Arp:out", false));
    EXPECT_TRUE(listsAs(engine_->getDeviceListJson(), "Arp:in", false));

    ASSERT_TRUE(configuration_->applyJson(R"({"chordInputDevice":"Arp:out"})").applied());
    EXPECT_NE(ports_->openInputFor("arp-out"), nullptr);
    EXPECT_FALSE(ports_->isOutputOpen("arp-in")) << "reading a program never sends to it";
    EXPECT_TRUE(listsAs(engine_->getDeviceListJson(), "Arp:out", true));

    ASSERT_TRUE(
        configuration_->applyJson(R"({"chordInputDevice":"","chordPTDevice":"Arp:in"})").applied());
    EXPECT_EQ(ports_->openInputFor("arp-out"), nullptr);
    EXPECT_TRUE(ports_->isOutputOpen("arp-in"));
    EXPECT_NE(ports_->openInputFor("keys-1"), nullptr) << "hardware stays open";

    ASSERT_TRUE(configuration_->applyJson(R"({"chordPTDevice":""})").applied());
    EXPECT_FALSE(ports_->isOutputOpen("arp-in"));
    EXPECT_TRUE(listsAs(engine_->getDeviceListJson(), "Arp:in", false));
}

// Every kind of setting that names a device opens it, and only in its own direction.
TEST_F(MidiEnginePorts, eachDeviceSettingOpensThePortItNames) {
    struct Case {
        const char* config;
        bool input;
    };
    const Case cases[] = {
        {R"({"chordInputDevice":"App"})", true},
        {R"({"transposeInputDevice":"App"})", true},
        {R"({"looperInputDevice":"App"})", true},
        {R"({"controllers":[{"inputDevice":"App"}]})", true},
        {R"({"chordPTDevice":"App"})", false},
        {R"({"rootDetectDevice":"App"})", false},
        {R"({"controllers":[{"outputDevice":"App"}]})", false},
        {R"({"controllers":[{"passthroughDevice":"App"}]})", false},
    };
    ports_->inputs.push_back({"App", "app-out"});
    ports_->outputs.push_back({"App", "app-in"});
    startEngine();
    const std::string defaults = configuration_->json();
    for (const Case& settingCase : cases) {
        ASSERT_TRUE(configuration_->applyJson(defaults).applied());
        ASSERT_TRUE(configuration_->applyJson(settingCase.config).applied()) << settingCase.config;
        EXPECT_EQ(ports_->openInputFor("app-out") != nullptr, settingCase.input)
            << settingCase.config;
        EXPECT_EQ(ports_->isOutputOpen("app-in"), !settingCase.input) << settingCase.config;
    }
}

TEST_F(MidiEnginePorts, sendsReachAProgramsPortOnceAControllerNamesIt) {
    ports_->outputs.push_back({"Synth App", "app-in"});
    startEngine();
    ASSERT_TRUE(
        configuration_
            ->applyJson(
                R"({"controllers":[{"outputDevice":"Synth App"},{"outputDevice":"Synth"}]})")
            .applied());
    engine_->withLockedState([](EngineState& state, PortSender& output) {
        output.noteOn(60, 100, 1, state.config.controllers[0].outputDevice);
        output.noteOn(61, 100, 1, state.config.controllers[1].outputDevice);
    });
    EXPECT_EQ(ports_->sentTo("app-in"), (std::vector<Bytes>{{0x90, 60, 100}}));
    EXPECT_EQ(ports_->sentTo("synth-1"), (std::vector<Bytes>{{0x90, 61, 100}}));
}

// The program never opens its own ports as devices, so a setting copied from JACK or from
// another instance ("PadChorus:out") can only mean its own output, and plays there.
TEST_F(MidiEnginePorts, aSettingNamingTheProgramsOwnPortInAnyFormPlaysOnTheVirtualOutput) {
    ports_->outputs.push_back({"PadChorus:out", "own-out", true});
    startEngine();
    ASSERT_TRUE(configuration_
                    ->applyJson(R"({"controllers":[{"outputDevice":"PadChorus:out"},)"
                                R"({"outputDevice":"PadChorus 2"}]})")
                    .applied());
    ports_->clearSent();
    engine_->withLockedState([](EngineState& state, PortSender& output) {
        output.noteOn(60, 100, 1, state.config.controllers[0].outputDevice);
        output.noteOn(61, 100, 1, state.config.controllers[1].outputDevice);
    });
    EXPECT_EQ(ports_->sentTo(virtualKey()), (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 61, 100}}));
    EXPECT_FALSE(ports_->isOutputOpen("own-out"));
}

TEST_F(MidiEnginePorts, neverOpensOrListsPortsWhoseNameContainsTheProductName) {
    ports_->inputs.push_back({"PadChorus-01:PadChorus", "own-in", true});
    ports_->outputs.push_back({"Other PadChorus", "own-out", true});
    startEngine();
    EXPECT_EQ(ports_->openInputFor("own-in"), nullptr);
    EXPECT_FALSE(ports_->isOutputOpen("own-out"));
    EXPECT_EQ(engine_->getDeviceListJson(),
              "{\"inputs\":[{\"name\":\"PadChorus\",\"online\":true},{\"name\":\"Keys\","
              "\"online\":true}],\"outputs\":[{\"name\":\"PadChorus\",\"online\":true},"
              "{\"name\":\"Synth\",\"online\":true}]}");
}

TEST_F(MidiEnginePorts, listsAPortThatFailedToOpenAsOfflineUntilALaterScanOpensIt) {
    ports_->failingIdentifiers = {"keys-1"};
    startEngine();
    EXPECT_NE(engine_->getDeviceListJson().find("{\"name\":\"Keys\",\"online\":false}"),
              std::string::npos);
    ports_->failingIdentifiers.clear();
    refreshAndWait();
    EXPECT_NE(engine_->getDeviceListJson().find("{\"name\":\"Keys\",\"online\":true}"),
              std::string::npos);
}

TEST_F(MidiEnginePorts, sendsByNameGoToTheOutputWhoseIdentifierSortsLast) {
    ports_->outputs = {{"Synth", "synth-b", true}, {"Synth", "synth-a", true}};
    startEngine();
    engine_->withLockedState(
        [](EngineState&, PortSender& output) { output.noteOn(60, 100, 1, "Synth"); });
    EXPECT_TRUE(ports_->isOutputOpen("synth-a"));
    EXPECT_TRUE(ports_->sentTo("synth-a").empty());
    EXPECT_EQ(ports_->sentTo("synth-b"), (std::vector<Bytes>{{0x90, 60, 100}}));
}

TEST_F(MidiEnginePorts, dropsSendsToAnOutputThatVanishedAndClosesIt) {
    startEngine();
    ports_->outputs.clear();
    refreshAndWait();
    EXPECT_FALSE(ports_->isOutputOpen("synth-1"));
    engine_->withLockedState(
        [](EngineState&, PortSender& output) { output.noteOn(60, 100, 1, "Synth"); });
    EXPECT_TRUE(ports_->sentTo("synth-1").empty());
}

TEST_F(MidiEnginePorts, closesAnInputThatVanished) {
    startEngine();
    ports_->inputs.clear();
    refreshAndWait();
    EXPECT_EQ(ports_->openInputFor("keys-1"), nullptr);
    EXPECT_NE(ports_->openInputFor(virtualKey()), nullptr);
}

TEST_F(MidiEnginePorts, runsWithoutVirtualPortsWhenTheSystemHasNone) {
    ports_->virtualPortsSupported = false;
    startEngine();
    engine_->testPad(1, 0);
    EXPECT_NE(engine_->getDeviceListJson().find("{\"name\":\"PadChorus\",\"online\":true}"),
              std::string::npos);
    engine_->withLockedState(
        [](EngineState&, PortSender& output) { output.noteOn(60, 100, 1, "Synth"); });
    EXPECT_EQ(ports_->sentTo("synth-1").size(), 1u);
}

TEST_F(MidiEnginePorts, playsPadHitsFromTheVirtualInputOnTheVirtualOutput) {
    startEngine();
    holdChord();
    sendToVirtualInput({0x99, 42, 100});
    EXPECT_TRUE(tickUntil([&] { return sentNoteOn(ports_->sentTo(virtualKey()), 3); }));
}

TEST_F(MidiEnginePorts, ignoresPadHitsFromAPhysicalPortWithDefaultDeviceSettings) {
    startEngine();
    holdChord();
    sendFromKeys({0x99, 42, 100});
    tickUntilIdle();
    EXPECT_FALSE(sentNoteOn(ports_->sentTo(virtualKey()), 3));
}

// The sounding note gets its own note-off before the burst: not every synthesiser obeys
// All Notes Off.
TEST_F(MidiEnginePorts, stopEndsTheSoundingNoteThenSilencesEverythingThenClosesEveryPort) {
    startEngine();
    holdChord();
    sendToVirtualInput({0x99, 42, 100});
    ASSERT_TRUE(tickUntil([&] { return sentNoteOn(ports_->sentTo(virtualKey()), 3); }));
    const std::vector<Bytes> played = ports_->sentTo(virtualKey());
    const auto noteOn = std::find_if(played.begin(), played.end(),
                                     [](const Bytes& m) { return m.size() == 3 && m[0] == 0x92; });
    ASSERT_NE(noteOn, played.end());
    const uint8_t sounding = (*noteOn)[1];
    ports_->clearSent();
    engine_->stop();
    const std::vector<Bytes> sent = ports_->sentTo(virtualKey());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (Bytes{0x82, sounding, 0}));
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : {123, 64}) {
            const Bytes allOff{static_cast<uint8_t>(0xB0 + channel), controller, 0};
            EXPECT_NE(std::find(sent.begin(), sent.end(), allOff), sent.end());
        }
    }
    EXPECT_EQ(ports_->openInputFor(virtualKey()), nullptr);
    EXPECT_EQ(ports_->openInputFor("keys-1"), nullptr);
    EXPECT_FALSE(ports_->isOutputOpen(virtualKey()));
    EXPECT_FALSE(ports_->isOutputOpen("synth-1"));
}

// Passthrough sends the note at once, from the input thread itself.
TEST_F(MidiEnginePorts, aNoteArrivingWhileStopClosesTheInputsIsSilencedByTheAllNotesOff) {
    startEngine();
    editConfig([](Config& config) {
        for (ControllerConfig& controller : config.controllers)
            controller.passthroughEnabled = true;
    });
    ports_->lastMessageBeforeClose = Bytes{0x99, 42, 100};
    engine_->stop();
    const std::vector<Bytes> sent = ports_->sentTo(virtualKey());
    const auto lastNoteOn = std::find_if(sent.rbegin(), sent.rend(), [](const Bytes& m) {
        return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
    });
    const auto lastAllNotesOff = std::find_if(sent.rbegin(), sent.rend(), [](const Bytes& m) {
        return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 123;
    });
    ASSERT_NE(lastNoteOn, sent.rend()) << "the late note never reached the core";
    ASSERT_NE(lastAllNotesOff, sent.rend());
    EXPECT_GT(lastNoteOn - sent.rbegin(), lastAllNotesOff - sent.rbegin());
}

TEST_F(MidiEnginePorts, sendsNothingAfterStop) {
    startEngine();
    engine_->stop();
    ports_->clearSent();
    engine_->testPad(1, 0);
    engine_->panic();
    EXPECT_TRUE(ports_->sentTo(virtualKey()).empty());
    EXPECT_TRUE(ports_->sentTo("synth-1").empty());
}

}  // namespace
}  // namespace padchorus::test

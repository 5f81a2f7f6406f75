#include <cstring>
#include <string>

#include "CoreFixture.h"
#include "DeviceMatch.h"

namespace padchorus::test {
namespace {

class NoteRouting : public CoreTest {
protected:
    ControllerConfig& drumsWithConnection(uint8_t inNote, uint8_t outNote) {
        ControllerConfig& drums = addDrumController(10, 3);
        drums.connections[0] = Connection{inNote, outNote, 0};
        drums.connectionCount = 1;
        return drums;
    }
};

TEST_F(NoteRouting, DrumConnectionIsSentOnTheNextTickAndStoppedByTheRelease) {
    drumsWithConnection(36, 40);
    apply();

    noteOn(10, 36, 90);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 90, 3, 1000)}));
    runFor(5);
    noteOff(10, 36);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 1005)}));
}

TEST_F(NoteRouting, AVelocityZeroNoteOnIsANoteOff) {
    drumsWithConnection(36, 40);
    apply();
    noteOn(10, 36, 90);
    tick();
    take();
    noteOn(10, 36, 0);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 1000)}));
}

TEST_F(NoteRouting, PassthroughIsSentAtOnceOnItsOwnChannelAndDevice) {
    ControllerConfig& drums = drumsWithConnection(36, 40);
    drums.passthroughEnabled = true;
    drums.passthroughChannel = 7;
    setText(drums.passthroughDevice, "Synth Port");
    apply();

    noteOn(10, 36, 80);
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 80, 7, 1000, "Synth Port")}));
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 80, 3, 1000)}));
    noteOff(10, 36);
    EXPECT_EQ(take(), (std::vector<Sent>{off(36, 7, 1000, "Synth Port")}));
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 1000)}));
}

struct RemapCase {
    const char* name;
    MappingMode mapping;
    uint8_t note;
    uint8_t velocity;
    int expectedOut;  // -1: nothing is sent

    friend std::ostream& operator<<(std::ostream& out, const RemapCase& c) { return out << c.name; }
};

class NoteRemap : public NoteRouting, public ::testing::WithParamInterface<RemapCase> {};

TEST_P(NoteRemap, FollowsRangeMinimumVelocityAndLookupKey) {
    const RemapCase& c = GetParam();
    ControllerConfig& remap = addDrumController(4, 6);
    remap.actionCategory = ActionCategory::NOTE_REMAP;
    remap.mappingMode = c.mapping;
    remap.noteRangeMin = 36;
    remap.noteRangeMax = 84;
    remap.connections[0] = Connection{2, 50, 0};    // D in keyboard mode, note 2 in drum mode
    remap.connections[1] = Connection{62, 70, 64};  // needs velocity 64
    remap.connectionCount = 2;
    apply();

    noteOn(4, c.note, c.velocity);
    tick();
    const std::vector<Sent> sent = take();
    if (c.expectedOut < 0) {
        EXPECT_TRUE(sent.empty()) << c.name;
    } else {
        EXPECT_EQ(sent, (std::vector<Sent>{on(uint8_t(c.expectedOut), c.velocity, 6, 1000)}))
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteRemap,
    ::testing::Values(
        RemapCase{"keyboard map looks up the pitch class", MappingMode::KEYBOARD_MAP, 74, 100, 50},
        RemapCase{"keyboard map: same pitch class, another octave", MappingMode::KEYBOARD_MAP, 38,
                  100, 50},
        RemapCase{"drum map looks up the note itself", MappingMode::DRUM_MAP, 62, 100, 70},
        RemapCase{"below the minimum velocity", MappingMode::DRUM_MAP, 62, 63, -1},
        RemapCase{"at the minimum velocity", MappingMode::DRUM_MAP, 62, 64, 70},
        RemapCase{"below the note range", MappingMode::KEYBOARD_MAP, 26, 100, -1},
        RemapCase{"above the note range", MappingMode::KEYBOARD_MAP, 86, 100, -1},
        RemapCase{"no connection", MappingMode::DRUM_MAP, 63, 100, -1}),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(NoteRouting, RemapReleaseFollowsTheKeyButGateIgnoresIt) {
    ControllerConfig& remap = addDrumController(4, 6, DurationMode::GATE);
    remap.actionCategory = ActionCategory::NOTE_REMAP;
    remap.connections[0] = Connection{40, 41, 0};
    remap.connectionCount = 1;
    apply();
    noteOn(4, 40);
    tick();
    noteOff(4, 40);
    runFor(79);
    EXPECT_EQ(take(), (std::vector<Sent>{on(41, 100, 6, 1000)}));
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(41, 6, 1080)}));
}

TEST_F(NoteRouting, TwoControllersOnOneChannelReactInConfigurationOrder) {
    ControllerConfig& first = drumsWithConnection(36, 40);
    first.outputChannel = 3;
    ControllerConfig& second = addDrumController(10, 9);
    second.connections[0] = Connection{36, 50, 0};
    second.connectionCount = 1;
    second.passthroughEnabled = true;
    second.passthroughChannel = 11;
    apply();

    noteOn(10, 36, 70);
    tick();
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(36, 70, 11, 1000), on(40, 70, 3, 1000), on(50, 70, 9, 1000)}));
}

TEST_F(NoteRouting, DisabledAndOtherChannelControllersStaySilent) {
    ControllerConfig& drums = drumsWithConnection(36, 40);
    drums.enabled = false;
    ControllerConfig& other = addDrumController(11, 3);
    other.connections[0] = Connection{36, 41, 0};
    other.connectionCount = 1;
    apply();
    noteOn(10, 36);
    noteOn(12, 36);
    tick();
    EXPECT_TRUE(take().empty());
}

TEST_F(NoteRouting, ChordChannelNotesNeverReachAControllerOnThatChannel) {
    ControllerConfig& drums = addDrumController(1, 3);
    drums.connections[0] = Connection{36, 40, 0};
    drums.connectionCount = 1;
    drums.passthroughEnabled = true;
    setText(drums.inputDevice, "Pads");
    apply();

    noteOn(1, 36, 100, nullptr);  // the chord input takes it
    tick();
    EXPECT_TRUE(take().empty());
    noteOn(1, 36, 100, "Pads");  // refused by the chord input filter, so the pads see it
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(36, 100, 5, 1000), on(40, 100, 3, 1000)}));
}

TEST_F(NoteRouting, ChannelPressureGoesToTheChosenChannelOnTheDefaultPort) {
    ControllerConfig& toChord = drumsWithConnection(36, 40);
    toChord.aftertouch = AftertouchMode::CHORD_CHANNEL;
    setText(toChord.outputDevice, "Elsewhere");
    ControllerConfig& toOutput = addDrumController(10, 9);
    toOutput.aftertouch = AftertouchMode::OUTPUT_CHANNEL;
    ControllerConfig& silent = addDrumController(10, 12);
    silent.aftertouch = AftertouchMode::OFF;
    config.chordChannel = 2;
    apply();

    engine.core.handleChannelPressure(10, 77, nullptr);
    EXPECT_EQ(take(), (std::vector<Sent>{pressure(77, 2, 1000), pressure(77, 9, 1000)}));
}

TEST_F(NoteRouting, PanicSilencesEveryChannelAndForgetsPendingNotes) {
    drumsWithConnection(36, 40);
    apply();
    noteOn(10, 36);
    engine.core.panic();
    std::vector<Sent> expected;
    for (uint8_t channel = 1; channel <= 16; ++channel) {
        expected.push_back(cc(123, 0, channel, 1000));
        expected.push_back(cc(64, 0, channel, 1000));
    }
    EXPECT_EQ(take(), expected);
    runFor(31000);
    EXPECT_TRUE(take().empty()) << "the queued note was dropped, not sent later";
}

TEST_F(NoteRouting, PanicAlsoSilencesEveryOtherPortTheConfigurationPlaysOn) {
    ControllerConfig& drums = drumsWithConnection(36, 40);
    setText(drums.outputDevice, "Synth A");
    setText(drums.passthroughDevice, "PadChorus");
    ControllerConfig& more = addDrumController(11, 4);
    setText(more.outputDevice, "Synth A");
    setText(more.passthroughDevice, "Synth B");
    setText(config.rootDetectDevice, "");
    apply();
    noteOn(10, 36);
    tick();
    take();
    engine.core.panic();
    const std::vector<Sent> sent = take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), off(40, 3, 1000, "Synth A")) << "the sounding note ends first";
    std::vector<std::string> devices;
    for (size_t i = 1; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].kind, Sent::ControlChange) << sent[i];
        if (devices.empty() || devices.back() != sent[i].device) devices.push_back(sent[i].device);
    }
    EXPECT_EQ(devices, (std::vector<std::string>{"", "Synth A", "Synth B"}));
    runFor(31000);
    EXPECT_TRUE(take().empty());
}

// Zone 2 on channel 10: the zone controller's CC 4 at 64 (thresholds 1, 30, 64, 95).
class ZoneShift : public NoteRouting {
protected:
    ControllerConfig& zonedPassthrough() {
        ControllerConfig* drums = addController(config, "Zoned", 10, 3, DurationMode::PASSTHROUGH,
                                                MappingMode::DRUM_MAP, 4);
        drums->passthroughEnabled = true;
        drums->passthroughChannel = 7;
        apply();
        controlChange(10, 4, 64);
        take();
        return *drums;
    }
};

TEST_F(ZoneShift, APassthroughNoteStopsAsSentEvenAfterTheZoneChanged) {
    zonedPassthrough();
    noteOn(10, 46);
    EXPECT_EQ(take(), (std::vector<Sent>{on(48, 100, 7, 1000)}));
    controlChange(10, 4, 0);
    noteOff(10, 46);
    EXPECT_EQ(take(), (std::vector<Sent>{off(48, 7, 1000)}));
    noteOff(10, 46);  // nothing remembered any more, and 46 itself never sounded
    EXPECT_EQ(take(), (std::vector<Sent>{}));
}

TEST_F(ZoneShift, APadReleasedAfterTheZoneChangedStopsTheNoteItStarted) {
    ControllerConfig& zoned = zonedPassthrough();
    zoned.passthroughEnabled = false;
    zoned.connections[0] = Connection{48, 60, 0};
    zoned.connections[1] = Connection{46, 61, 0};
    zoned.connectionCount = 2;
    apply();
    controlChange(10, 4, 64);
    noteOn(10, 46);
    tick();
    controlChange(10, 4, 0);
    noteOff(10, 46);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, 3, 1000), off(60, 3, 1000)}));
}

TEST_F(ZoneShift, TheZoneIsCappedAtThreeAndOnlyShiftsZonedControllers) {
    ControllerConfig& zoned = zonedPassthrough();
    zoned.connections[0] = Connection{43, 90, 0};
    zoned.connectionCount = 1;
    ControllerConfig& plain = drumsWithConnection(40, 91);
    plain.inputChannel = 10;
    apply();
    controlChange(10, 4, 127);
    take();
    noteOn(10, 40);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(43, 100, 7, 1000), on(90, 100, 3, 1000),
                                         on(91, 100, 3, 1000)}));
}

TEST_F(ZoneShift, The33rdRememberedNoteEvictsTheOldestWithANoteOff) {
    zonedPassthrough();
    for (uint8_t n = 0; n < 32; ++n) noteOn(10, uint8_t(n + 10));
    take();
    noteOn(10, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{off(12, 7, 1000), on(92, 100, 7, 1000)}));
    noteOn(10, 91);
    EXPECT_EQ(take(), (std::vector<Sent>{off(13, 7, 1000), on(93, 100, 7, 1000)}));
    noteOff(10, 90);
    EXPECT_EQ(take(), (std::vector<Sent>{off(92, 7, 1000)}));
}

TEST_F(NoteRouting, APadTestEndsItsPassthroughNotes250MsLater) {
    ControllerConfig& drums = addDrumController(10, 3);
    addPad(drums, "Snare", 38, PadAction::PLAY_ALL, 0, 0);
    apply();
    holdChord({60, 64});
    take();

    engine.core.triggerPad(0, 0, 90);
    for (auto [controller, pad] : {std::pair{0, 1}, {1, 0}, {-1, 0}, {0, -1}}) {
        engine.core.triggerPad(controller, pad, 90);
    }
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 90, 3, 1000), on(64, 90, 3, 1000)}));
    runFor(249);
    EXPECT_TRUE(take().empty());
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, 3, 1250), off(64, 3, 1250)}));
}

TEST_F(NoteRouting, APadTestOfAGateControllerKeepsItsGateLength) {
    ControllerConfig& drums = addDrumController(10, 3, DurationMode::GATE);
    addPad(drums, "Tom", 45, PadAction::POSITION, 1, 1);
    apply();
    holdChord({62});
    take();
    engine.core.triggerPad(0, 0, 100);
    tick();
    runFor(300);
    EXPECT_EQ(take(), (std::vector<Sent>{on(62, 100, 3, 1000), off(62, 3, 1080)}));
}

// ---- source port matching ----

struct PortCase {
    const char* setting;
    const char* source;
    bool filterAccepts;
    bool controllerAccepts;

    friend std::ostream& operator<<(std::ostream& out, const PortCase& c) {
        return out << "'" << c.setting << "' from " << (c.source ? c.source : "no name");
    }
};

class PortMatch : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortMatch, FollowsThePortRules) {
    const PortCase& c = GetParam();
    ControllerConfig controller;
    setText(controller.inputDevice, c.setting);
    EXPECT_EQ(portFilterAccepts(controller.inputDevice, c.source), c.filterAccepts)
        << "'" << c.setting << "' / " << (c.source ? c.source : "null");
    EXPECT_EQ(acceptsDevice(controller, c.source), c.controllerAccepts)
        << "'" << c.setting << "' / " << (c.source ? c.source : "null");
}

const std::string k63(63, 'x');
const std::string k63ThenMore = std::string(63, 'x') + "yz";

INSTANTIATE_TEST_SUITE_P(
    Cases, PortMatch,
    ::testing::Values(
        PortCase{"PadChorus", nullptr, true, true}, PortCase{"PadChorus", "", true, true},
        PortCase{"PadChorus", "Drums", false, false}, PortCase{"PadChorus 2", nullptr, true, true},
        PortCase{"PadChorus 2", "PadChorus 2", true, true}, PortCase{"Drums", "Drums", true, true},
        PortCase{"Drums", "drums", false, false}, PortCase{"Drums", nullptr, false, false},
        PortCase{"Drums", "Drums 2", false, false}, PortCase{"", nullptr, true, false},
        PortCase{"", "Drums", true, false}, PortCase{k63.c_str(), k63ThenMore.c_str(), true, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(NoteRouting, AControllerOnANamedPortIgnoresTheVirtualPort) {
    ControllerConfig& drums = drumsWithConnection(36, 40);
    setText(drums.inputDevice, "TD-17");
    apply();
    noteOn(10, 36, 100, nullptr);
    tick();
    EXPECT_TRUE(take().empty());
    noteOn(10, 36, 100, "TD-17");
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 100, 3, 1000)}));
}

}  // namespace
}  // namespace padchorus::test

namespace padchorus::test {
namespace {

TEST(ProductPortName, IsAnyPortWhoseNameHoldsPadChorusCaseSensitively) {
    for (const char* name : {"PadChorus", "PadChorus in", "Client:PadChorus out", "xPadChorus"}) {
        EXPECT_TRUE(isProductPortName(name)) << name;
    }
    for (const char* name : {"padchorus", "Pad Chorus", "", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(isProductPortName(name)) << (name ? name : "null");
    }
}

}  // namespace
}  // namespace padchorus::test

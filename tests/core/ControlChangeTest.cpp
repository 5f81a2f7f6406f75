#include <vector>

#include "ChordTypes.h"
#include "CoreFixture.h"

namespace padchorus::test {
namespace {

class ControlChange : public CoreTest {
protected:
    ControllerConfig& addController(ActionCategory category, uint8_t inputChannel,
                                    uint8_t outputChannel) {
        ControllerConfig& controller = addDrumController(inputChannel, outputChannel);
        controller.actionCategory = category;
        return controller;
    }

    CCRoute& addRoute(ControllerConfig& router, uint8_t inCC, uint8_t outCC,
                      uint16_t outChannelMask, bool toggle = false, uint8_t inChannel = 0) {
        CCRoute& route = router.ccRoutes[router.ccRouteCount++];
        route = CCRoute{inChannel, inCC, outCC, toggle, outChannelMask};
        return route;
    }

    CCToNoteRule& addCCToNote(ControllerConfig& converter, uint8_t inCC, uint8_t volumeCC = 0,
                              uint16_t durationMs = 80) {
        CCToNoteRule& rule = converter.ccToNoteRules[converter.ccToNoteRuleCount++];
        rule = CCToNoteRule{inCC, volumeCC, durationMs};
        return rule;
    }

    // One control change per millisecond, each followed by a tick.
    void sweep(uint8_t channel, uint8_t number, int from, int to) {
        for (int value = from; value <= to; ++value) {
            ++midi.now;
            controlChange(channel, number, static_cast<uint8_t>(value));
            tick();
        }
    }
};

TEST_F(ControlChange, AModWheelSweepPlaysEachChordToneOnceEveryToneStoppingThePreviousOne) {
    addController(ActionCategory::CC_STRUM, 10, 4);
    apply();
    holdChord({60, 64, 67});
    take();

    sweep(10, 1, 0, 127);
    runFor(200);

    // Values 0-42 pick C, 43-85 E, 86-127 G; each tone ends by itself 80 ms after it began.
    EXPECT_EQ(take(),
              (std::vector<Sent>{on(60, 100, 4, 1001), on(64, 100, 4, 1044), off(60, 4, 1044),
                                 on(67, 100, 4, 1087), off(64, 4, 1087), off(67, 4, 1167)}));
}

TEST_F(ControlChange, AStrumToneThatEndedByItselfGetsNoSecondNoteOff) {
    addController(ActionCategory::CC_STRUM, 10, 4);
    apply();
    holdChord({60, 64, 67});
    take();

    controlChange(10, 1, 0);
    runFor(100);
    controlChange(10, 1, 60);
    runFor(100);

    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, 4, 1001), off(60, 4, 1081),
                                         on(64, 100, 4, 1101), off(64, 4, 1181)}));
}

TEST_F(ControlChange, TheStrumVolumeControlSetsTheVelocityOfLaterStrumTones) {
    ControllerConfig& strummer = addController(ActionCategory::CC_STRUM, 10, 4);
    strummer.strumVolumeCC = 7;
    strummer.ccNumber = 20;
    apply();
    holdChord({60, 64});
    take();

    controlChange(10, 7, 45);
    controlChange(10, 20, 100);
    tick();

    EXPECT_EQ(take(), (std::vector<Sent>{on(64, 45, 4, 1000)}));
}

TEST_F(ControlChange, CCStrumDoesNothingWithoutAChord) {
    addController(ActionCategory::CC_STRUM, 10, 4);
    apply();
    sweep(10, 1, 0, 127);
    EXPECT_TRUE(take().empty());
}

TEST_F(ControlChange, AZonePedalSelectsTheHighestZoneWhoseThresholdItReaches) {
    ControllerConfig& drums = addDrumController(10, 3);
    drums.zoneCC = 4;  // thresholds 1, 30, 64, 95
    apply();

    const struct {
        uint8_t value;
        uint8_t zone;
    } cases[] = {{0, 0}, {10, 0}, {29, 0}, {30, 1}, {40, 1}, {64, 2}, {70, 2}, {95, 3}, {100, 3}};
    for (const auto& c : cases) {
        controlChange(10, 4, c.value);
        EXPECT_EQ(engine.core.zoneForChannel(10), c.zone) << "value " << int(c.value);
    }
    EXPECT_TRUE(take().empty());
}

TEST_F(ControlChange, AConverterZoneControlComesBeforeThePadControllersOnItsChannel) {
    ControllerConfig& drums = addDrumController(10, 3);
    drums.zoneCC = 4;
    ControllerConfig& converter = addController(ActionCategory::NOTE_CC_CONVERT, 10, 3);
    converter.zoneCC = 4;
    converter.zoneThresh[1] = 10;
    apply();

    controlChange(10, 4, 20);

    EXPECT_EQ(engine.core.zoneForChannel(10), 1);
}

class ModWheelOnPadChannel : public ControlChange {
protected:
    void SetUp() override {
        addDrumController(10, 3);
        config.chordLatchMode = 3;
        config.chordLatchChannel = 10;
        config.chordLatchCC = 1;
        config.chordExpandEnabled = true;
        config.chordExpandCC = 1;
        addRoute(addController(ActionCategory::CC_ROUTER, 0, 1), 1, 11, 0b1);
        addCCToNote(addController(ActionCategory::NOTE_CC_CONVERT, 10, 5), 1);
        apply();
    }
};

TEST_F(ModWheelOnPadChannel, ReachesNeitherLatchRouterConverterNorChordType) {
    controlChange(10, 1, 40);
    tick();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(engine.core.chordType(), 0);
}

TEST_F(ModWheelOnPadChannel, OnAnotherChannelGoesOnToTheRouterAndTheChordType) {
    controlChange(11, 1, 40);
    EXPECT_EQ(take(), (std::vector<Sent>{cc(11, 40, 1, 1000, "PadChorus")}));
    EXPECT_EQ(engine.core.chordType(), chordTypeForValue(40));
}

TEST_F(ControlChange, TheLatchControllerIsConsumedInMomentaryAndToggleModesOnly) {
    addRoute(addController(ActionCategory::CC_ROUTER, 0, 1), 69, 70, 0b1);
    config.chordLatchCC = 69;
    for (uint8_t mode : {0, 1, 2, 3}) {
        config.chordLatchMode = mode;
        apply();
        take();
        controlChange(1, 69, 100);
        const bool consumed = mode >= 2;
        EXPECT_EQ(take().empty(), consumed) << "latch mode " << int(mode);
    }
}

TEST_F(ControlChange, TheSustainCopyGoesOutBeforeTheRouterAndTheConverterAct) {
    config.sustainPassthroughEnabled = true;
    config.sustainPassthroughChannels = 0b10;
    addRoute(addController(ActionCategory::CC_ROUTER, 0, 1), 64, 65, 0b100);
    addCCToNote(addController(ActionCategory::NOTE_CC_CONVERT, 1, 6), 64);
    apply();

    controlChange(1, 64, 127);

    EXPECT_EQ(take(),
              (std::vector<Sent>{cc(64, 127, 2, 1000, "PadChorus"),
                                 cc(65, 127, 3, 1000, "PadChorus"), on(127, 100, 6, 1000)}));
}

TEST_F(ControlChange, ARouterToggleTurnsAMomentaryButtonIntoOneChangePerPress) {
    addRoute(addController(ActionCategory::CC_ROUTER, 0, 1), 64, 80, 0b1, true);
    apply();

    for (uint8_t value : {127, 0, 127, 0}) controlChange(3, 64, value);

    EXPECT_EQ(take(), (std::vector<Sent>{cc(80, 127, 1, 1000, "PadChorus"),
                                         cc(80, 0, 1, 1000, "PadChorus")}));
}

TEST_F(ControlChange, ARouteSendsOnEveryChannelOfItsMaskAndOnlyFromItsInputChannel) {
    ControllerConfig& router = addController(ActionCategory::CC_ROUTER, 0, 1);
    setText(router.outputDevice, "Synth");
    addRoute(router, 20, 21, 0b101, false, 5);
    addRoute(router, 20, 22, 0, false, 5);  // no channels: sends nothing
    apply();

    controlChange(6, 20, 55);
    controlChange(5, 20, 55);

    EXPECT_EQ(take(),
              (std::vector<Sent>{cc(21, 55, 1, 1000, "Synth"), cc(21, 55, 3, 1000, "Synth")}));
}

TEST_F(ControlChange, ARouterIgnoresMessagesFromPortsItDoesNotListenTo) {
    ControllerConfig& router = addController(ActionCategory::CC_ROUTER, 0, 1);
    setText(router.inputDevice, "Pedalboard");
    addRoute(router, 20, 21, 0b1);
    apply();

    controlChange(1, 20, 50, "Keyboard");
    controlChange(1, 20, 60, "Pedalboard");

    EXPECT_EQ(take(), (std::vector<Sent>{cc(21, 60, 1, 1000, "PadChorus")}));
}

TEST_F(ControlChange, AControlChangeToNoteRulePlaysItsValueAsANoteForItsDuration) {
    addCCToNote(addController(ActionCategory::NOTE_CC_CONVERT, 4, 6), 20, 0, 80);
    apply();

    controlChange(4, 20, 0);
    controlChange(4, 20, 60);
    EXPECT_EQ(take(), (std::vector<Sent>{on(60, 100, 6, 1000)}));
    runFor(79);
    EXPECT_TRUE(take().empty());
    runFor(1);
    EXPECT_EQ(take(), (std::vector<Sent>{off(60, 6, 1080)}));
}

TEST_F(ControlChange, AConversionVolumeControlSetsTheVelocityAndNeverSilencesTheNote) {
    addCCToNote(addController(ActionCategory::NOTE_CC_CONVERT, 4, 6), 20, 7, 50);
    apply();

    controlChange(4, 20, 60);
    controlChange(4, 7, 90);
    controlChange(4, 20, 62);
    controlChange(4, 7, 0);
    controlChange(4, 20, 64);

    EXPECT_EQ(take(),
              (std::vector<Sent>{on(60, 1, 6, 1000), on(62, 90, 6, 1000), on(64, 1, 6, 1000)}));
}

TEST(ChordTypeValues, EveryBandOfTheControlValueSelectsItsType) {
    const struct {
        uint8_t first, last, type;
    } bands[] = {{0, 7, 0},      {8, 15, 1},    {16, 22, 2},  {23, 30, 3},   {31, 37, 4},
                 {38, 45, 5},    {46, 52, 6},   {53, 60, 7},  {61, 67, 8},   {68, 75, 9},
                 {76, 82, 10},   {83, 90, 11},  {91, 97, 12}, {98, 105, 13}, {106, 112, 14},
                 {113, 120, 15}, {121, 127, 16}};
    for (const auto& band : bands) {
        EXPECT_EQ(chordTypeForValue(band.first), band.type) << "value " << int(band.first);
        EXPECT_EQ(chordTypeForValue(band.last), band.type) << "value " << int(band.last);
    }
}

TEST_F(ControlChange, TheChordTypeControlWorksOnAnyChannelFromAControllersPort) {
    config.chordExpandEnabled = true;
    config.chordExpandCC = 30;
    ControllerConfig& drums = addDrumController(10, 3);
    setText(drums.inputDevice, "Pads");
    apply();

    controlChange(16, 30, 20, "Unknown");
    EXPECT_EQ(engine.core.chordType(), 0);
    controlChange(16, 30, 20, "Pads");
    EXPECT_EQ(engine.core.chordType(), 2);
    controlChange(16, 30, 30);
    EXPECT_EQ(engine.core.chordType(), 3);
}

TEST_F(ControlChange, TheChordTypeControlDoesNothingWhileExpansionIsOff) {
    config.chordExpandCC = 30;
    apply();
    controlChange(16, 30, 20);
    EXPECT_EQ(engine.core.chordType(), 0);
}

TEST_F(ControlChange, ANoteConvertedToTheChordTypeControlChangesTheChordType) {
    config.chordExpandEnabled = true;
    config.chordExpandCC = 30;
    ControllerConfig& converter = addController(ActionCategory::NOTE_CC_CONVERT, 9, 2);
    converter.noteToCCRules[0] = NoteToCCRule{40, 30, 20};
    converter.noteToCCRuleCount = 1;
    apply();

    noteOn(9, 40, 100);

    EXPECT_EQ(take(), (std::vector<Sent>{cc(30, 20, 2, 1000, "PadChorus")}));
    EXPECT_EQ(engine.core.chordType(), 2);
}

}  // namespace
}  // namespace padchorus::test

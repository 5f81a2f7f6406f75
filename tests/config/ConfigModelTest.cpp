#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/Config.h"

namespace padchorus {
namespace {

Config defaultConfig() {
    Config config;
    config.resetToDefaults();
    return config;
}

TEST(ConfigModel, DefaultConfigurationHasTheTwoStarterControllers) {
    Config config = defaultConfig();
    EXPECT_EQ(config.controllerCount, 2);
    EXPECT_EQ(config.noteMapCount, 0);
    EXPECT_EQ(config.chordPassthroughChannel, 3);
    EXPECT_EQ(config.strumDelayMs, 50u);
    EXPECT_EQ(config.expressiveSafetyGateMs, 3000u);
    EXPECT_EQ(config.chordLatchCC, 69);
    EXPECT_STREQ(config.chordInputDevice, "PadChorus");
    EXPECT_STREQ(config.transposeInputDevice, "");

    const ControllerConfig& keyboard = config.controllers[0];
    EXPECT_STREQ(keyboard.name, "Strumming Keyboard");
    EXPECT_EQ(keyboard.padCount, 12);
    EXPECT_EQ(keyboard.mappingMode, MappingMode::KEYBOARD_MAP);
    EXPECT_EQ(keyboard.inputChannel, 2);
    EXPECT_TRUE(keyboard.enabled);
    EXPECT_TRUE(keyboard.splitLowChord);
    EXPECT_STREQ(keyboard.pads[7].name, "C#4");
    EXPECT_EQ(keyboard.pads[7].action, PadAction::UP);
    EXPECT_EQ(keyboard.pads[11].action, PadAction::UPSTROKE_ALL);

    const ControllerConfig& drums = config.controllers[1];
    EXPECT_STREQ(drums.name, "Generic eDrums");
    EXPECT_EQ(drums.padCount, 3);
    EXPECT_EQ(drums.outputChannel, 3);
    EXPECT_EQ(drums.pads[2].note, 42);
    EXPECT_EQ(drums.pads[2].position, 1);
    EXPECT_EQ(drums.zoneThresh[3], 95);
    EXPECT_EQ(drums.passthroughChannel, 5);
    EXPECT_EQ(drums.bassPedalDurationMs, 5000);
}

TEST(ConfigModel, ResetToDefaultsReplacesEveryEarlierChange) {
    Config config = defaultConfig();
    config.controllers[0].padCount = 0;
    config.controllers[5].noteToCCRules[3].outValue = 7;
    config.noteMapCount = 4;
    config.looperControlCount = 2;
    setText(config.chordInputDevice, "Other");
    config.resetToDefaults();
    EXPECT_EQ(config.controllers[0].padCount, 12);
    EXPECT_EQ(config.controllers[5].noteToCCRules[3].outValue, 255);
    EXPECT_EQ(config.noteMapCount, 0);
    EXPECT_EQ(config.looperControlCount, 0);
    EXPECT_STREQ(config.chordInputDevice, "PadChorus");
}

TEST(ConfigModel, FreshSlotsHoldTheirSlotDefaults) {
    Config config;
    const ControllerConfig& slot = config.controllers[9];
    EXPECT_EQ(config.controllerCount, 0);
    EXPECT_FALSE(slot.enabled);
    EXPECT_STREQ(slot.outputDevice, "PadChorus");
    EXPECT_EQ(slot.noteToCCRules[47].outValue, 255);
    EXPECT_EQ(slot.ccToNoteRules[7].durationMs, 80);
    EXPECT_EQ(slot.bassPhraseTimeoutMs, 800);
    EXPECT_EQ(slot.noteRangeMax, 127);
}

TEST(ConfigModel, AddControllerOnAFullConfigurationReturnsNothing) {
    Config config;
    for (int i = 0; i < kMaxControllers; ++i) {
        ASSERT_NE(addController(config, "C", 1, 1, DurationMode::GATE, MappingMode::DRUM_MAP, 0),
                  nullptr);
    }
    EXPECT_EQ(addController(config, "C", 1, 1, DurationMode::GATE, MappingMode::DRUM_MAP, 0),
              nullptr);
    EXPECT_EQ(config.controllerCount, kMaxControllers);
}

TEST(ConfigModel, AddControllerKeepsTheFieldsItDoesNotSet) {
    Config config;
    config.controllers[0].strumVolumeCC = 11;
    config.controllers[0].actionCategory = ActionCategory::CC_ROUTER;
    config.controllers[0].padCount = 5;
    ControllerConfig* added =
        addController(config, "Pads", 10, 4, DurationMode::EXPRESSIVE, MappingMode::DRUM_MAP, 21);
    ASSERT_EQ(added, &config.controllers[0]);
    EXPECT_EQ(added->strumVolumeCC, 11);
    EXPECT_EQ(added->actionCategory, ActionCategory::PADCHORUS);
    EXPECT_EQ(added->padCount, 0);
    EXPECT_EQ(added->zoneCC, 21);
    EXPECT_EQ(added->durationMode, DurationMode::EXPRESSIVE);
    EXPECT_EQ(added->zoneThresh[1], 30);
}

TEST(ConfigModel, AddPadOnAFullControllerChangesNothing) {
    ControllerConfig controller;
    for (int i = 0; i < kMaxPads; ++i) {
        ASSERT_NE(addPad(controller, "P", 36, PadAction::PLAY_ALL, 0, 0), nullptr);
    }
    PadConfig lastBefore = controller.pads[kMaxPads - 1];
    EXPECT_EQ(addPad(controller, "Extra", 40, PadAction::PANIC, 3, 3), nullptr);
    EXPECT_EQ(controller.padCount, kMaxPads);
    EXPECT_EQ(std::memcmp(&lastBefore, &controller.pads[kMaxPads - 1], sizeof lastBefore), 0);
}

TEST(ConfigModel, AddPadKeepsTheSlotsMinimumVelocity) {
    ControllerConfig controller;
    controller.pads[0].minVelocity = 40;
    controller.pads[0].octaveProbability = 50;
    PadConfig* pad = addPad(controller, "Snare", 38, PadAction::BASS_ROOT, 2, 1);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->minVelocity, 40);
    EXPECT_EQ(pad->octaveProbability, 0);
    EXPECT_EQ(pad->alternate, 1);
}

TEST(ConfigModel, NamesAreCutByteWiseToTheirBuffers) {
    Config config;
    const std::string thirty(30, 'x');
    ControllerConfig* controller =
        addController(config, thirty.c_str(), 1, 1, DurationMode::GATE, MappingMode::DRUM_MAP, 0);
    EXPECT_EQ(std::string(controller->name), std::string(23, 'x'));

    // "é" is two bytes; the 23-byte cut splits the last one.
    std::string accents;
    for (int i = 0; i < 12; ++i) accents += "\xC3\xA9";
    addPad(*controller, accents.c_str(), 36, PadAction::POSITION, 1, 1);
    EXPECT_EQ(std::strlen(controller->pads[0].name), 23u);
    EXPECT_EQ(controller->pads[0].name[22], '\xC3');

    char device[kDeviceNameSize];
    setText(device, std::string(100, 'd').c_str());
    EXPECT_EQ(std::strlen(device), 63u);
    setText(device, "ab\0cd", 5);
    EXPECT_STREQ(device, "ab");
    setText(device, nullptr);
    EXPECT_STREQ(device, "");
}

TEST(ConfigModel, BassPadsAreTheBassLineActionsWithoutBassNone) {
    for (size_t code = 0; code < kPadActionCount; ++code) {
        bool expected = (code >= 8 && code <= 12) || (code >= 14 && code <= 18);
        EXPECT_EQ(isBassPadAction(static_cast<PadAction>(code)), expected) << "code " << code;
    }
    ControllerConfig controller;
    addPad(controller, "x", 36, PadAction::BASS_NONE, 0, 0);
    EXPECT_FALSE(hasBassPad(controller));
    addPad(controller, "y", 37, PadAction::BASS_PEDAL, 0, 0);
    EXPECT_TRUE(hasBassPad(controller));
}

template <typename Enum>
void expectNamesMapBothWays() {
    for (const EnumName<Enum>& entry : EnumNames<Enum>::table) {
        Enum read = EnumNames<Enum>::fallback;
        EXPECT_TRUE(enumFromString(entry.name, read)) << entry.name;
        EXPECT_EQ(read, entry.code) << entry.name;
        EXPECT_STREQ(enumToString(entry.code), entry.name);
    }
}

TEST(ConfigModel, EveryEnumerationNameMapsToItsCodeAndBack) {
    expectNamesMapBothWays<DurationMode>();
    expectNamesMapBothWays<MappingMode>();
    expectNamesMapBothWays<ActionCategory>();
    expectNamesMapBothWays<AftertouchMode>();
    expectNamesMapBothWays<OctaveShift>();
    expectNamesMapBothWays<ChordLoopMode>();
    expectNamesMapBothWays<LooperAction>();
    expectNamesMapBothWays<NoteMapRole>();
    expectNamesMapBothWays<PadAction>();
}

TEST(ConfigModel, EnumerationCodesAreTheDocumentedNumbers) {
    EXPECT_EQ(static_cast<int>(PadAction::BASS_ROOT), 8);
    EXPECT_EQ(static_cast<int>(PadAction::BASS_APPROACH), 19);
    EXPECT_EQ(static_cast<int>(PadAction::PANIC), 20);
    EXPECT_EQ(static_cast<int>(PadAction::CHORD_QUARTAL), 37);
    EXPECT_EQ(static_cast<int>(PadAction::CHORD_ITER1_UP), 38);
    EXPECT_EQ(static_cast<int>(OctaveShift::DOWN_2), -2);
    EXPECT_EQ(static_cast<int>(LooperAction::NONE), 255);
    EXPECT_EQ(static_cast<int>(LooperAction::FRIPPERTRONICS_TOGGLE), 6);
    EXPECT_EQ(static_cast<int>(ActionCategory::NOTE_CC_CONVERT), 6);
    EXPECT_EQ(static_cast<int>(NoteMapRole::both), 2);
    EXPECT_STREQ(enumToString(PadAction::CHORD_ITER4_DOWN), "CHORD_ITER4_DOWN");
}

TEST(ConfigModel, UnknownNamesAndCodesFallBack) {
    PadAction action = PadAction::PANIC;
    EXPECT_FALSE(enumFromString("play_all", action));
    EXPECT_EQ(action, PadAction::PANIC);
    EXPECT_EQ(enumFromStringOrFallback<NoteMapRole>("INPUT"), NoteMapRole::both);
    EXPECT_EQ(enumFromStringOrFallback<LooperAction>("BOGUS"), LooperAction::RECORD_TOGGLE);
    EXPECT_STREQ(enumToString(static_cast<MappingMode>(7)), "DRUM_MAP");
    EXPECT_STREQ(enumToString(static_cast<LooperAction>(9)), "RECORD_TOGGLE");
    EXPECT_STREQ(enumToString(static_cast<NoteMapRole>(3)), "both");
    EXPECT_STREQ(enumToString(static_cast<PadAction>(46)), "POSITION");
}

}  // namespace
}  // namespace padchorus

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ConfigCompare.h"
#include "config/ConfigJson.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::IsEmpty;

Config defaultConfig() {
    Config config;
    config.resetToDefaults();
    return config;
}

// What reading "{}" over the default configuration gives: every global that is not a keep
// field takes its reader default, both looper lists empty, controllers and note maps stay.
Config afterEmptyDocument() {
    Config config = defaultConfig();
    config.configVersion = 0;
    config.chordPassthroughChannel = 6;
    return config;
}

// A controller read from an element without any usable key.
ControllerConfig readerDefaultController() {
    ControllerConfig controller;
    setText(controller.name, "Controller");
    controller.enabled = true;
    controller.inputChannel = 10;
    controller.outputChannel = 3;
    controller.splitLowChord = true;
    const uint8_t thresholds[] = {1, 30, 64, 95};
    std::copy(std::begin(thresholds), std::end(thresholds), controller.zoneThresh);
    return controller;
}

struct ReaderCase {
    const char* behaviour;
    std::string json;
    std::function<void(Config&)> change;  // applied to afterEmptyDocument()
};

void expectReadGives(const ReaderCase& test) {
    SCOPED_TRACE(test.behaviour);
    Config expected = afterEmptyDocument();
    if (test.change) test.change(expected);
    Config actual = defaultConfig();
    ASSERT_TRUE(readConfigJson(actual, test.json.c_str())) << test.json;
    EXPECT_THAT(configDifferences(expected, actual), IsEmpty()) << test.json;
}

TEST(ConfigJsonReader, GlobalValuesFollowTheirTreatments) {
    const ReaderCase cases[] = {
        {"an empty object keeps controllers and keep fields and defaults the rest", "{}", {}},
        {"an array root reads like an empty object", "[]", {}},
        {"a number root reads like an empty object", "5", {}},
        {"text after the root is ignored", "{\"chordChannel\":4} trailing }{",
         [](Config& c) { c.chordChannel = 4; }},
        {"a keep byte beyond 255 becomes 0", R"({"chordChannel":300})",
         [](Config& c) { c.chordChannel = 0; }},
        {"a keep byte given as a string stays", R"({"chordChannel":"3"})", {}},
        {"a keep byte given as 5.0 stays", R"({"chordChannel":5.0})", {}},
        {"a keep byte given as true stays", R"({"chordChannel":true})", {}},
        {"a ranged byte beyond 255 takes its reader default",
         R"({"transposeChannel":300,"chordPassthroughChannel":256})",
         {}},
        {"a ranged byte in range is taken", R"({"transposeChannel":7,"chordPassthroughChannel":3})",
         [](Config& c) {
             c.transposeChannel = 7;
             c.chordPassthroughChannel = 3;
         }},
        {"a negative keep u32 becomes 0", R"({"strumDelayMs":-5})",
         [](Config& c) { c.strumDelayMs = 0; }},
        {"a keep u32 beyond the signed 32-bit range stays",
         R"({"strumDelayMs":3000000000,"noteDurationMs":-2147483649})",
         {}},
        {"the largest signed 32-bit value is an integer", R"({"strumDelayMs":2147483647})",
         [](Config& c) { c.strumDelayMs = 2147483647u; }},
        {"an exponent is not an integer", R"({"noteDurationMs":1e2})", {}},
        {"ranged i8 takes -128 and refuses -129",
         R"({"rootDetectOctave":-128,"chordInputOctaveShift":-129})",
         [](Config& c) { c.rootDetectOctave = -128; }},
        {"ranged u16 refuses 65536",
         R"({"chordDebounceMs":65536,"sustainPassthroughChannels":65535})",
         [](Config& c) { c.sustainPassthroughChannels = 65535; }},
        {"a flag accepts only booleans", R"({"looperEnabled":1,"rootDetectEnabled":true})",
         [](Config& c) { c.rootDetectEnabled = true; }},
        {"text is cut to 63 bytes", "{\"chordInputDevice\":\"" + std::string(100, 'a') + "\"}",
         [](Config& c) { setText(c.chordInputDevice, std::string(63, 'a').c_str()); }},
        {"a non-string text takes its reader default",
         R"({"transposeInputDevice":5,"chordPTDevice":null})",
         {}},
        {"a zero inside a string ends the text", R"({"rootDetectDevice":"Synth\u0000Tail"})",
         [](Config& c) { setText(c.rootDetectDevice, "Synth"); }},
        {"enumeration names are case-sensitive", R"({"chordLoopMode":"input"})", {}},
        {"a known enumeration name is taken", R"({"chordLoopMode":"BOTH"})",
         [](Config& c) { c.chordLoopMode = ChordLoopMode::BOTH; }},
        {"unknown keys and _meta are ignored",
         R"({"boppadPassthrough":{"enabled":true},"_meta":{"savedAt":1},"ccStrum":7})",
         {}},
    };
    for (const ReaderCase& test : cases) expectReadGives(test);
}

TEST(ConfigJsonReader, ControllersFollowTheirTreatments) {
    auto onlyController = [](std::function<void(ControllerConfig&)> change) {
        return [change](Config& c) {
            c.controllerCount = 1;
            c.controllers[0] = readerDefaultController();
            change(c.controllers[0]);
        };
    };
    const ReaderCase cases[] = {
        {"a null controller has every reader default", R"({"controllers":[null]})",
         onlyController([](ControllerConfig&) {})},
        {"a wrapped channel of 266 gives 10 and -1 gives 255",
         R"({"controllers":[{"inputChannel":266,"outputChannel":-1}]})",
         onlyController([](ControllerConfig& k) {
             k.inputChannel = 10;
             k.outputChannel = 255;
         })},
        {"a wrapped channel given as a string takes the reader default",
         R"({"controllers":[{"inputChannel":"2","outputChannel":2.0}]})",
         onlyController([](ControllerConfig&) {})},
        {"a CC_STRUM controller ignores ccRoutes",
         R"({"controllers":[{"actionCategory":"CC_STRUM","ccRoutes":[{"inCC":7}]}]})",
         onlyController([](ControllerConfig& k) { k.actionCategory = ActionCategory::CC_STRUM; })},
        {"a route without outCC sends to its inCC",
         R"({"controllers":[{"actionCategory":"CC_ROUTER",
             "ccRoutes":[{"inChannel":2,"inCC":7,"toggle":true,"outChannelMask":5},
                         {"inCC":9,"outCC":300}]}]})",
         onlyController([](ControllerConfig& k) {
             k.actionCategory = ActionCategory::CC_ROUTER;
             k.ccRouteCount = 2;
             k.ccRoutes[0] = CCRoute{2, 7, 7, true, 5};
             k.ccRoutes[1] = CCRoute{0, 9, 9, false, 0};
         })},
        {"note and CC conversion rules are read for NOTE_CC_CONVERT",
         R"({"controllers":[{"actionCategory":"NOTE_CC_CONVERT",
             "noteToCCRules":[{"inNote":36,"outCC":20},null],
             "ccToNoteRules":[{"inCC":4,"volumeCC":7,"durationMs":90}]}]})",
         onlyController([](ControllerConfig& k) {
             k.actionCategory = ActionCategory::NOTE_CC_CONVERT;
             k.noteToCCRuleCount = 2;
             k.noteToCCRules[0] = NoteToCCRule{36, 20, 255};
             k.noteToCCRules[1] = NoteToCCRule{0, 0, 255};
             k.ccToNoteRuleCount = 1;
             k.ccToNoteRules[0] = CCToNoteRule{4, 7, 90};
         })},
        {"the legacy BASS category reads as PADCHORUS",
         R"({"controllers":[{"actionCategory":"BASS","durationMode":"gate"}]})",
         onlyController([](ControllerConfig&) {})},
        {"zone thresholds take numbers, numeric strings and integer parts modulo 256",
         R"({"controllers":[{"zoneThresh":[5,"20"]},{"zoneThresh":[300,-1,2.9,"x",9]},
                            {"zoneThresh":[true,"-3.5",1e10,"1e1"]}]})",
         [](Config& c) {
             c.controllerCount = 3;
             for (int i = 0; i < 3; ++i) c.controllers[i] = readerDefaultController();
             const uint8_t first[] = {5, 20, 64, 95};
             const uint8_t second[] = {44, 255, 2, 0};
             const uint8_t third[] = {0, 253, 0, 10};
             std::copy(std::begin(first), std::end(first), c.controllers[0].zoneThresh);
             std::copy(std::begin(second), std::end(second), c.controllers[1].zoneThresh);
             std::copy(std::begin(third), std::end(third), c.controllers[2].zoneThresh);
         }},
        {"noteMapName stands in for a missing outputMapName",
         R"({"controllers":[{"noteMapName":"Kit"},{"noteMapName":"Kit","outputMapName":"Own"},
                            {"noteMapName":"Kit","outputMapName":3}]})",
         [](Config& c) {
             c.controllerCount = 3;
             for (int i = 0; i < 3; ++i) c.controllers[i] = readerDefaultController();
             setText(c.controllers[0].outputMapName, "Kit");
             setText(c.controllers[1].outputMapName, "Own");
             setText(c.controllers[2].outputMapName, "Kit");
         }},
        {"connections are read up to 128",
         [] {
             std::string list;
             for (int i = 0; i < 130; ++i) list += (i ? "," : "") + std::string("{\"inNote\":-1}");
             return "{\"controllers\":[{\"connections\":[" + list + "]}]}";
         }(),
         onlyController([](ControllerConfig& k) {
             k.connectionCount = 128;
             for (int i = 0; i < 128; ++i) k.connections[i] = Connection{255, 0, 0};
         })},
    };
    for (const ReaderCase& test : cases) expectReadGives(test);
}

TEST(ConfigJsonReader, ElevenControllersReadAsTen) {
    std::string list;
    for (int i = 0; i < 11; ++i) {
        list += (i ? "," : "") + std::string("{\"name\":\"C") + std::to_string(i) + "\"}";
    }
    Config config = defaultConfig();
    ASSERT_TRUE(readConfigJson(config, ("{\"controllers\":[" + list + "]}").c_str()));
    EXPECT_EQ(config.controllerCount, 10);
    EXPECT_STREQ(config.controllers[9].name, "C9");
}

TEST(ConfigJsonReader, PadsFollowTheirTreatmentsAndLegacyKeys) {
    const ReaderCase cases[] = {
        {"a pad with no keys has the pad reader defaults", R"({"controllers":[{"pads":[7]}]})",
         [](Config& c) {
             c.controllerCount = 1;
             c.controllers[0] = readerDefaultController();
             c.controllers[0].padCount = 1;
             c.controllers[0].pads[0] =
                 PadConfig{"Pad", 0, PadAction::POSITION, 1, 1, OctaveShift::NONE, 0, 0, 0};
         }},
        {"BASS_APPROACH becomes BASS_ROOT with approach threshold 64",
         R"({"controllers":[{"pads":[{"action":"BASS_APPROACH","approachThreshold":10}]}]})",
         [](Config& c) {
             c.controllerCount = 1;
             c.controllers[0] = readerDefaultController();
             c.controllers[0].padCount = 1;
             c.controllers[0].pads[0] =
                 PadConfig{"Pad", 0, PadAction::BASS_ROOT, 1, 1, OctaveShift::NONE, 0, 0, 64};
         }},
        {"skipPct stands in for an unusable octaveProbability",
         R"({"controllers":[{"pads":[{"skipPct":20},{"skipPct":20,"octaveProbability":256},
                                      {"skipPct":20,"octaveProbability":30},{"skipPct":300}]}]})",
         [](Config& c) {
             c.controllerCount = 1;
             ControllerConfig& k = c.controllers[0] = readerDefaultController();
             k.padCount = 4;
             const uint8_t probabilities[] = {20, 20, 30, 44};
             for (int i = 0; i < 4; ++i) {
                 k.pads[i] = PadConfig{
                     "Pad", 0, PadAction::POSITION, 1, 1, OctaveShift::NONE, probabilities[i],
                     0,     0};
             }
         }},
        {"bassOctave -1 moves only bass pads whose octave is NONE",
         R"({"controllers":[{"bassOctave":-1,"pads":[{"action":"BASS_PEDAL"},
             {"action":"BASS_NONE"},{"action":"BASS_ROOT","octave":"UP_2"}]}]})",
         [](Config& c) {
             c.controllerCount = 1;
             ControllerConfig& k = c.controllers[0] = readerDefaultController();
             k.padCount = 3;
             k.pads[0] = PadConfig{"Pad", 0, PadAction::BASS_PEDAL, 1, 1, OctaveShift::DOWN_1};
             k.pads[1] = PadConfig{"Pad", 0, PadAction::BASS_NONE, 1, 1, OctaveShift::NONE};
             k.pads[2] = PadConfig{"Pad", 0, PadAction::BASS_ROOT, 1, 1, OctaveShift::UP_2};
         }},
        {"bassOctave 2 changes nothing",
         R"({"controllers":[{"bassOctave":2,"pads":[{"action":"BASS_PEDAL"}]}]})",
         [](Config& c) {
             c.controllerCount = 1;
             ControllerConfig& k = c.controllers[0] = readerDefaultController();
             k.padCount = 1;
             k.pads[0] = PadConfig{"Pad", 0, PadAction::BASS_PEDAL, 1, 1, OctaveShift::NONE};
         }},
    };
    for (const ReaderCase& test : cases) expectReadGives(test);
}

TEST(ConfigJsonReader, BassObjectAddsAControllerAndSetsBassLengths) {
    const ReaderCase cases[] = {
        {"an enabled bass object appends a Bass controller",
         R"({"bass":{"enabled":true,"outputChannel":7}})",
         [](Config& c) {
             c.controllerCount = 3;
             ControllerConfig& bass = c.controllers[2] = ControllerConfig();
             setText(bass.name, "Bass");
             bass.inputChannel = 2;
             bass.outputChannel = 7;
             bass.enabled = true;
         }},
        {"a bass object that is not enabled adds nothing",
         R"({"bass":{"enabled":1,"outputChannel":7}})",
         {}},
        {"the only controller added by bass listens on channel 2",
         R"({"controllers":[],"bass":{"enabled":true,"noteDurationMs":250,"pedalDurationMs":70000}})",
         [](Config& c) {
             c.controllerCount = 1;
             ControllerConfig& bass = c.controllers[0] = ControllerConfig();
             setText(bass.name, "Bass");
             bass.inputChannel = 2;
             bass.outputChannel = 4;
             bass.enabled = true;
             bass.bassNoteDurationMs = 250;
         }},
        {"bass lengths reach every controller with a bass pad and only those",
         R"({"controllers":[{"bassNoteDurationMs":100,"pads":[{"action":"BASS_WALKING_DIATONIC"}]},
                            {"bassNoteDurationMs":100,"pads":[{"action":"BASS_NONE"}]}],
             "bass":{"noteDurationMs":300,"pedalDurationMs":4000}})",
         [](Config& c) {
             c.controllerCount = 2;
             for (int i = 0; i < 2; ++i) {
                 ControllerConfig& k = c.controllers[i] = readerDefaultController();
                 k.padCount = 1;
                 k.pads[0] = PadConfig{"Pad", 0, PadAction::BASS_WALKING_DIATONIC, 1, 1};
                 k.bassNoteDurationMs = 100;
             }
             c.controllers[1].pads[0].action = PadAction::BASS_NONE;
             c.controllers[0].bassNoteDurationMs = 300;
             c.controllers[0].bassPedalDurationMs = 4000;
         }},
    };
    for (const ReaderCase& test : cases) expectReadGives(test);
}

TEST(ConfigJsonReader, BassLengthsAreResetEvenByANonObjectRoot) {
    Config config = defaultConfig();
    addPad(config.controllers[1], "Bass", 35, PadAction::BASS_ROOT, 0, 0);
    config.controllers[1].bassNoteDurationMs = 120;
    ASSERT_TRUE(readConfigJson(config, "[1,2]"));
    EXPECT_EQ(config.controllers[1].bassNoteDurationMs, 500);
    EXPECT_EQ(config.controllers[1].padCount, 4);
}

TEST(ConfigJsonReader, NoteMapsAndLooperListsFollowTheirTreatments) {
    const ReaderCase cases[] = {
        {"a note map role in upper case reads as both, a missing one as output",
         R"({"noteMaps":[{"name":"A","role":"INPUT","entries":[{"note":300,"label":"Kick"},"x"]},
                         {"role":"input"},{"name":"C","entries":5}]})",
         [](Config& c) {
             c.noteMapCount = 3;
             NoteMap& a = c.noteMaps[0];
             setText(a.name, "A");
             a.role = NoteMapRole::both;
             a.entryCount = 2;
             a.entries[0] = NoteMapEntry{44, "Kick"};
             a.entries[1] = NoteMapEntry{0, ""};
             setText(c.noteMaps[1].name, "Map");
             c.noteMaps[1].role = NoteMapRole::input;
             c.noteMaps[1].entryCount = 0;
             setText(c.noteMaps[2].name, "C");
             c.noteMaps[2].role = NoteMapRole::output;
             c.noteMaps[2].entryCount = 0;
         }},
        {"looper triggers take their own reader defaults, at most eight",
         R"({"looperControls":[{"isCC":true,"channel":16,"number":64,"action":"UNDO"},null,
                               {"action":"bogus"}],
             "looperDoubleTaps":[{},{},{},{},{},{},{},{},{"action":"CLEAR"}]})",
         [](Config& c) {
             c.looperControlCount = 3;
             c.looperControls[0] = LooperControl{true, 16, 64, LooperAction::UNDO};
             c.looperControls[1] = LooperControl{false, 1, 0, LooperAction::RECORD_TOGGLE};
             c.looperControls[2] = LooperControl{false, 1, 0, LooperAction::RECORD_TOGGLE};
             c.looperDoubleTapCount = 8;
             for (int i = 0; i < 8; ++i) {
                 c.looperDoubleTaps[i] = LooperControl{false, 1, 0, LooperAction::NONE};
             }
         }},
    };
    for (const ReaderCase& test : cases) expectReadGives(test);
}

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ConfigJsonReader, AcceptsTenLevelsOfNestingAndRefusesEleven) {
    Config config = defaultConfig();
    EXPECT_TRUE(readConfigJson(config, nested(10).c_str()));
    EXPECT_FALSE(readConfigJson(config, nested(11).c_str()));
    std::string deepInside = R"({"controllers":[{"pads":[{"name":)" + nested(7) + "}]}]}";
    EXPECT_FALSE(readConfigJson(config, deepInside.c_str()));
}

}  // namespace
}  // namespace padchorus

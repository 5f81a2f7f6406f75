#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "config/Config.h"
#include "engine/core/ConfigChange.h"

namespace padchorus {
namespace {

struct EditCase {
    const char* what;
    std::function<void(Config&)> edit;
    bool changesPlaying;
    bool movesChordInput;
};

// A configuration with something in every list the engine reads and a note map, so that
// each edit below lands on a counted entry.
std::unique_ptr<Config> startingPoint() {
    auto config = std::make_unique<Config>();
    config->resetToDefaults();
    ControllerConfig& keys = config->controllers[0];
    keys.connectionCount = 1;
    keys.actionCategory = ActionCategory::CC_ROUTER;
    keys.ccRouteCount = 1;
    config->noteMapCount = 1;
    config->noteMaps[0].entryCount = 1;
    config->looperDoubleTapCount = 1;
    return config;
}

const EditCase kEdits[] = {
    {"the same document", [](Config&) {}, false, false},
    {"a transformer's name", [](Config& c) { setText(c.controllers[0].name, "Keys"); }, false,
     false},
    {"a pad's name", [](Config& c) { setText(c.controllers[1].pads[0].name, "Bass drum"); }, false,
     false},
    {"the map names a transformer shows",
     [](Config& c) {
         setText(c.controllers[0].inputMapName, "GM");
         setText(c.controllers[0].outputMapName, "Out");
     },
     false, false},
    {"the pedal length the bass voices never read",
     [](Config& c) { c.controllers[0].bassPedalDurationMs = 1234; }, false, false},
    {"the format number", [](Config& c) { c.configVersion = 7; }, false, false},
    {"a note map's label", [](Config& c) { setText(c.noteMaps[0].entries[0].label, "Kick"); },
     false, false},
    {"a new note map", [](Config& c) { c.noteMapCount = 2; }, false, false},
    {"the strum delay", [](Config& c) { c.strumDelayMs = 80; }, true, false},
    {"the bass note length", [](Config& c) { c.controllers[0].bassNoteDurationMs = 900; }, true,
     false},
    {"a pad's note", [](Config& c) { c.controllers[1].pads[2].note = 44; }, true, false},
    {"a zone threshold", [](Config& c) { c.controllers[1].zoneThresh[2] = 70; }, true, false},
    {"an output device", [](Config& c) { setText(c.controllers[1].outputDevice, "Synth"); }, true,
     false},
    {"a connection's target", [](Config& c) { c.controllers[0].connections[0].outNote = 9; }, true,
     false},
    {"a CC route", [](Config& c) { c.controllers[0].ccRoutes[0].toggle = true; }, true, false},
    {"one transformer fewer", [](Config& c) { c.controllerCount = 1; }, true, false},
    {"a looper double tap", [](Config& c) { c.looperDoubleTaps[0].action = LooperAction::CLEAR; },
     true, false},
    {"the chord channel", [](Config& c) { c.chordChannel = 2; }, true, true},
    {"the latch mode", [](Config& c) { c.chordLatchMode = 3; }, true, true},
    {"the chord input device", [](Config& c) { setText(c.chordInputDevice, "Keys"); }, true, true},
};

TEST(ConfigChange, EditorOnlyEditsAreSilentAndEveryOtherEditIsHeardAsTheTableSays) {
    std::unique_ptr<Config> before = startingPoint();
    for (const EditCase& edit : kEdits) {
        auto after = std::make_unique<Config>(*before);
        edit.edit(*after);
        const ConfigChange change = compareConfigurations(*before, *after);
        EXPECT_EQ(change.changesPlaying, edit.changesPlaying) << edit.what;
        EXPECT_EQ(change.movesChordInput, edit.movesChordInput) << edit.what;
    }
}

TEST(ConfigChange, StaleEntriesBeyondACountAreNotCompared) {
    std::unique_ptr<Config> before = startingPoint();
    auto after = std::make_unique<Config>(*before);
    after->controllers[0].pads[20].note = 99;
    after->controllers[5].inputChannel = 4;
    after->looperControls[3].number = 60;
    EXPECT_FALSE(compareConfigurations(*before, *after).changesPlaying);
}

}  // namespace
}  // namespace padchorus

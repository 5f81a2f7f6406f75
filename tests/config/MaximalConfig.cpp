#include "MaximalConfig.h"

#include <string>

namespace padchorus::testing {

namespace {

// A quote, a backslash and control characters: each takes two or six bytes in the document.
template <size_t N>
void escapedText(char (&buffer)[N], int seed) {
    static const char kEscaped[] = {'"', '\\', '\x01', '\x1f', '\n', '\t'};
    std::string text(N - 1, ' ');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = kEscaped[(i + static_cast<size_t>(seed)) % sizeof kEscaped];
    }
    setText(buffer, text.c_str());
}

uint8_t note(int value) {
    return static_cast<uint8_t>(value % 128);
}

void fillPads(ControllerConfig& controller) {
    controller.padCount = kMaxPads;
    for (int i = 0; i < kMaxPads; ++i) {
        PadConfig& pad = controller.pads[i];
        escapedText(pad.name, i);
        pad.note = note(36 + i);
        pad.action = PadAction::POSITION;
        pad.position = static_cast<uint8_t>(1 + i % 7);
        pad.alternate = static_cast<uint8_t>(i % 10);
        pad.octaveProbability = static_cast<uint8_t>(i);
        pad.minVelocity = static_cast<uint8_t>(i % 128);
        pad.approachThreshold = static_cast<uint8_t>(i % 128);
    }
}

void fillRules(ControllerConfig& controller, int index) {
    if (index % 2 == 0) {
        controller.actionCategory = ActionCategory::CC_ROUTER;
        controller.ccRouteCount = kMaxCCRoutes;
        for (int i = 0; i < kMaxCCRoutes; ++i) {
            controller.ccRoutes[i] =
                CCRoute{static_cast<uint8_t>(1 + i), note(i), note(100 + i), i % 2 == 1, 0xffff};
        }
        return;
    }
    controller.actionCategory = ActionCategory::NOTE_CC_CONVERT;
    controller.noteToCCRuleCount = kMaxNoteToCCRules;
    for (int i = 0; i < kMaxNoteToCCRules; ++i) {
        controller.noteToCCRules[i] = NoteToCCRule{note(i), note(127 - i), note(i * 3)};
    }
    controller.ccToNoteRuleCount = kMaxCCToNoteRules;
    for (int i = 0; i < kMaxCCToNoteRules; ++i) {
        controller.ccToNoteRules[i] =
            CCToNoteRule{note(20 + i), note(7 + i), static_cast<uint16_t>(10000 + i)};
    }
}

void fillController(ControllerConfig& controller, int index) {
    escapedText(controller.name, index);
    escapedText(controller.inputMapName, index);
    escapedText(controller.outputMapName, index + 1);
    escapedText(controller.inputDevice, index);
    escapedText(controller.outputDevice, index + 2);
    escapedText(controller.passthroughDevice, index + 3);
    controller.inputChannel = static_cast<uint8_t>(1 + index);
    controller.outputChannel = static_cast<uint8_t>(16 - index);
    controller.enabled = true;
    controller.connectionCount = kMaxConnections;
    for (int i = 0; i < kMaxConnections; ++i) {
        controller.connections[i] = Connection{note(i), note(127 - i), note(i + 1)};
    }
    fillPads(controller);
    fillRules(controller, index);
}

void fillNoteMap(NoteMap& map, int index) {
    escapedText(map.name, index);
    map.entryCount = kMaxNoteMapEntries;
    for (int i = 0; i < kMaxNoteMapEntries; ++i) {
        map.entries[i].note = note(i);
        escapedText(map.entries[i].label, i + index);
    }
}

void fillLooperControls(LooperControl (&controls)[kMaxLooperControls], uint8_t& count) {
    count = kMaxLooperControls;
    for (int i = 0; i < kMaxLooperControls; ++i) {
        controls[i] = LooperControl{i % 2 == 1, 16, note(60 + i), LooperAction::STOP};
    }
}

}  // namespace

void fillMaximalConfig(Config& config) {
    config.resetToDefaults();
    escapedText(config.chordInputDevice, 0);
    escapedText(config.transposeInputDevice, 1);
    escapedText(config.chordPTDevice, 2);
    escapedText(config.rootDetectDevice, 3);
    escapedText(config.looperInputDevice, 4);
    config.controllerCount = kMaxControllers;
    for (int i = 0; i < kMaxControllers; ++i) fillController(config.controllers[i], i);
    config.noteMapCount = kMaxNoteMaps;
    for (int i = 0; i < kMaxNoteMaps; ++i) fillNoteMap(config.noteMaps[i], i);
    fillLooperControls(config.looperControls, config.looperControlCount);
    static_assert(kMaxLooperDoubleTaps == kMaxLooperControls, "double taps share the filler");
    fillLooperControls(config.looperDoubleTaps, config.looperDoubleTapCount);
}

}  // namespace padchorus::testing

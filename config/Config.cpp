#include "Config.h"

#include <cstring>

namespace padchorus {

void setText(char* buffer, size_t size, const char* text, size_t length) {
    if (size == 0) return;
    size_t kept = 0;
    if (text != nullptr) {
        while (kept < length && kept + 1 < size && text[kept] != '\0') ++kept;
        std::memcpy(buffer, text, kept);
    }
    buffer[kept] = '\0';
}

void setText(char* buffer, size_t size, const char* text) {
    setText(buffer, size, text, text != nullptr ? std::strlen(text) : 0);
}

ControllerConfig* addController(Config& config, const char* name, uint8_t inputChannel,
                                uint8_t outputChannel, DurationMode durationMode,
                                MappingMode mappingMode, uint8_t zoneCC) {
    if (config.controllerCount < 0 || config.controllerCount >= kMaxControllers) return nullptr;
    ControllerConfig& controller = config.controllers[config.controllerCount++];
    setText(controller.name, name);
    controller.inputChannel = inputChannel;
    controller.outputChannel = outputChannel;
    controller.durationMode = durationMode;
    controller.mappingMode = mappingMode;
    controller.zoneCC = zoneCC;
    controller.actionCategory = ActionCategory::PADCHORUS;
    controller.enabled = true;
    controller.splitNote = 0;
    controller.splitLowChord = true;
    controller.padCount = 0;
    controller.zoneThresh[0] = 1;
    controller.zoneThresh[1] = 30;
    controller.zoneThresh[2] = 64;
    controller.zoneThresh[3] = 95;
    controller.inputMapName[0] = '\0';
    controller.outputMapName[0] = '\0';
    controller.connectionCount = 0;
    setText(controller.inputDevice, kDefaultDeviceName);
    setText(controller.outputDevice, kDefaultDeviceName);
    setText(controller.passthroughDevice, kDefaultDeviceName);
    return &controller;
}

PadConfig* addPad(ControllerConfig& controller, const char* name, uint8_t note, PadAction action,
                  uint8_t position, uint8_t alternate) {
    if (controller.padCount < 0 || controller.padCount >= kMaxPads) return nullptr;
    PadConfig& pad = controller.pads[controller.padCount++];
    setText(pad.name, name);
    pad.note = note;
    pad.action = action;
    pad.position = position;
    pad.alternate = alternate;
    pad.octave = OctaveShift::NONE;
    pad.octaveProbability = 0;
    pad.approachThreshold = 0;
    return &pad;
}

bool hasBassPad(const ControllerConfig& controller) {
    for (int i = 0; i < controller.padCount && i < kMaxPads; ++i) {
        if (isBassPad(controller.pads[i])) return true;
    }
    return false;
}

namespace {

struct DefaultPad {
    const char* name;
    uint8_t note;
    PadAction action;
    uint8_t position;
    uint8_t alternate;
};

constexpr DefaultPad kKeyboardPads[] = {
    {"C4", 60, PadAction::POSITION, 1, 1},  {"D4", 62, PadAction::POSITION, 2, 2},
    {"E4", 64, PadAction::POSITION, 3, 3},  {"F4", 65, PadAction::POSITION, 4, 4},
    {"G4", 67, PadAction::POSITION, 5, 5},  {"A4", 69, PadAction::POSITION, 6, 6},
    {"B4", 71, PadAction::POSITION, 7, 7},  {"C#4", 61, PadAction::UP, 0, 0},
    {"D#4", 63, PadAction::DOWN, 0, 0},     {"F#4", 66, PadAction::RANDOM, 0, 0},
    {"G#4", 68, PadAction::PLAY_ALL, 0, 0}, {"A#4", 70, PadAction::UPSTROKE_ALL, 0, 0},
};

constexpr DefaultPad kDrumPads[] = {
    {"Kick", 36, PadAction::DOWNSTROKE_ALL, 0, 0},
    {"Snare", 38, PadAction::UPSTROKE_ALL, 0, 0},
    {"Closed HH", 42, PadAction::POSITION, 1, 1},
};

template <size_t N>
void addDefaultPads(ControllerConfig& controller, const DefaultPad (&pads)[N]) {
    for (const DefaultPad& pad : pads) {
        addPad(controller, pad.name, pad.note, pad.action, pad.position, pad.alternate);
    }
}

template <typename Field, typename Value>
void setModelDefault(Field& field, Value value) {
    field = static_cast<Field>(value);
}

template <size_t N>
void setModelDefault(char (&field)[N], const char* text) {
    setText(field, text);
}

#define PADCHORUS_SET_MODEL_DEFAULT(key, type, rule, lo, hi, model, reader, io, sound, page) \
    setModelDefault(config.key, model);
#define PADCHORUS_LIST_STAYS_EMPTY(...)

// The lists stay empty here: the starter controllers are added one by one.
void setGlobalDefaults(Config& config) {
    PADCHORUS_CONFIG_FIELDS(PADCHORUS_SET_MODEL_DEFAULT, PADCHORUS_LIST_STAYS_EMPTY)
}

#undef PADCHORUS_SET_MODEL_DEFAULT
#undef PADCHORUS_LIST_STAYS_EMPTY

}  // namespace

void Config::resetToDefaults() {
    *this = Config();
    setGlobalDefaults(*this);
    ControllerConfig* keyboard = addController(
        *this, "Strumming Keyboard", 2, 2, DurationMode::PASSTHROUGH, MappingMode::KEYBOARD_MAP, 0);
    addDefaultPads(*keyboard, kKeyboardPads);
    ControllerConfig* drums = addController(*this, "Generic eDrums", 10, 3,
                                            DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    addDefaultPads(*drums, kDrumPads);
}

}  // namespace padchorus

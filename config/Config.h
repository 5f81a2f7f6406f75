#pragma once

#include <cstddef>
#include <cstdint>

#include "ConfigEnums.h"

namespace padchorus {

// The one live configuration: plain fixed-size data the engine core reads in place on every
// MIDI event and tick, so it holds no pointers, no heap memory and nothing that can throw.
// Lists are arrays with explicit counts; records beyond a count keep stale content and are
// never read. Fields are named by their JSON keys.

constexpr int kMaxControllers = 10;
constexpr int kMaxPads = 32;
constexpr int kMaxConnections = 128;
constexpr int kMaxCCRoutes = 8;
constexpr int kMaxNoteToCCRules = 48;
constexpr int kMaxCCToNoteRules = 8;
constexpr int kZoneThresholdCount = 4;
constexpr int kMaxNoteMaps = 16;
constexpr int kMaxNoteMapEntries = 128;
constexpr int kMaxLooperControls = 8;
constexpr int kMaxLooperDoubleTaps = 8;

// Buffer sizes including the terminating zero: texts keep at most size - 1 bytes.
constexpr size_t kNameSize = 24;        // controller and pad names, note map entry labels
constexpr size_t kMapNameSize = 32;     // note map names, inputMapName, outputMapName
constexpr size_t kDeviceNameSize = 64;  // every device name

constexpr uint8_t kNoNote = 255;
constexpr const char* kDefaultDeviceName = "PadChorus";

// Copies text into a fixed buffer, cut byte-wise to size - 1 bytes (a UTF-8 sequence may be
// split); the buffer always ends in a zero byte. A zero byte inside text ends it early.
void setText(char* buffer, size_t size, const char* text, size_t length);
void setText(char* buffer, size_t size, const char* text);

template <size_t N>
void setText(char (&buffer)[N], const char* text) {
    setText(buffer, N, text);
}

template <size_t N>
void setText(char (&buffer)[N], const char* text, size_t length) {
    setText(buffer, N, text, length);
}

struct PadConfig {
    char name[kNameSize] = {};
    uint8_t note = 0;
    PadAction action = PadAction::POSITION;
    uint8_t position = 0;   // chord position for POSITION, counted from 1
    uint8_t alternate = 0;  // fallback position for POSITION
    OctaveShift octave = OctaveShift::NONE;
    uint8_t octaveProbability = 0;  // percent chance of a random octave jump
    uint8_t minVelocity = 0;        // 0, or the lowest velocity that triggers the pad
    uint8_t approachThreshold = 0;  // 0, or the velocity below which the note is a semitone lower
};

struct Connection {
    uint8_t inNote = 0;
    uint8_t outNote = 0;
    uint8_t minVelocity = 0;
};

struct CCRoute {
    uint8_t inChannel = 0;
    uint8_t inCC = 0;
    uint8_t outCC = 0;
    bool toggle = false;
    uint16_t outChannelMask = 0;  // bit 0 = channel 1 ... bit 15 = channel 16
};

struct NoteToCCRule {
    uint8_t inNote = 0;
    uint8_t outCC = 0;
    uint8_t outValue = 255;
};

struct CCToNoteRule {
    uint8_t inCC = 0;
    uint8_t volumeCC = 0;  // 0 = fixed velocity 100
    uint16_t durationMs = 80;
};

struct ControllerConfig {
    char name[kNameSize] = {};
    uint8_t inputChannel = 0;
    uint8_t outputChannel = 0;
    DurationMode durationMode = DurationMode::PASSTHROUGH;
    MappingMode mappingMode = MappingMode::DRUM_MAP;
    ActionCategory actionCategory = ActionCategory::PADCHORUS;
    bool enabled = false;
    uint8_t splitNote = 0;  // 0 = no split
    bool splitLowChord = false;
    bool repeatOctaves = false;
    uint8_t zoneCC = 0;  // 0 = no zones
    uint8_t zoneThresh[kZoneThresholdCount] = {};
    AftertouchMode aftertouch = AftertouchMode::OFF;
    char inputMapName[kMapNameSize] = {};
    char outputMapName[kMapNameSize] = {};
    Connection connections[kMaxConnections] = {};
    uint8_t connectionCount = 0;
    int32_t padCount = 0;
    PadConfig pads[kMaxPads] = {};
    uint8_t noteRangeMin = 0;
    uint8_t noteRangeMax = 127;
    uint16_t bassNoteDurationMs = 500;
    uint16_t bassPedalDurationMs = 5000;  // kept for the editor; the bass voices do not use it
    uint16_t bassPhraseTimeoutMs = 800;
    uint8_t ccNumber = 1;
    uint16_t ccNoteDurationMs = 80;
    CCRoute ccRoutes[kMaxCCRoutes] = {};
    int32_t ccRouteCount = 0;
    NoteToCCRule noteToCCRules[kMaxNoteToCCRules] = {};
    int32_t noteToCCRuleCount = 0;
    CCToNoteRule ccToNoteRules[kMaxCCToNoteRules] = {};
    int32_t ccToNoteRuleCount = 0;
    uint8_t strumVolumeCC = 0;  // 0 = fixed velocity 100
    bool passthroughEnabled = false;
    uint8_t passthroughChannel = 5;
    char inputDevice[kDeviceNameSize] = "PadChorus";
    char outputDevice[kDeviceNameSize] = "PadChorus";
    char passthroughDevice[kDeviceNameSize] = "PadChorus";
};

struct NoteMapEntry {
    uint8_t note = 0;
    char label[kNameSize] = {};
};

// Editor data only: the engine never reads note maps.
struct NoteMap {
    char name[kMapNameSize] = {};
    NoteMapRole role = NoteMapRole::input;
    NoteMapEntry entries[kMaxNoteMapEntries] = {};
    uint8_t entryCount = 0;
};

struct LooperControl {
    bool isCC = false;  // true: a control change; false: a note
    uint8_t channel = 0;
    uint8_t number = 0;  // note or CC number
    LooperAction action = LooperAction::RECORD_TOGGLE;
};

struct Config {
    uint8_t configVersion = 0;
    uint8_t chordChannel = 0;
    uint8_t transposeChannel = 0;  // 0 = off
    uint32_t strumDelayMs = 0;
    uint32_t noteDurationMs = 0;
    uint32_t expressiveSafetyGateMs = 0;
    uint8_t chordLatchMode = 0;  // 0 off, 1 always on, 2 momentary, 3 toggle
    uint8_t chordLatchCC = 0;
    uint8_t chordLatchChannel = 0;  // 0 = the chord channel
    bool chordPassthroughEnabled = false;
    uint8_t chordPassthroughChannel = 0;
    bool sustainPassthroughEnabled = false;
    uint16_t sustainPassthroughChannels = 0;  // bit 0 = channel 1 ... bit 15 = channel 16
    bool rootDetectEnabled = false;
    uint8_t rootDetectChannel = 0;
    int8_t rootDetectOctave = 0;
    bool rootDetectCCEnabled = false;
    uint8_t rootDetectCC = 0;
    uint8_t rootDetectCCChannel = 0;
    uint16_t chordDebounceMs = 0;  // 0 = off
    bool chordExpandEnabled = false;
    uint8_t chordExpandCC = 0;
    bool chordExpandLiveUpdate = false;
    uint8_t chordInputMinNote = 0;
    uint8_t chordInputMaxNote = 0;
    int8_t chordInputOctaveShift = 0;
    char chordInputDevice[kDeviceNameSize] = {};
    char transposeInputDevice[kDeviceNameSize] = {};  // empty = any
    char chordPTDevice[kDeviceNameSize] = {};
    char rootDetectDevice[kDeviceNameSize] = {};
    int32_t controllerCount = 0;
    ControllerConfig controllers[kMaxControllers] = {};
    NoteMap noteMaps[kMaxNoteMaps] = {};
    uint8_t noteMapCount = 0;
    bool looperEnabled = false;
    ChordLoopMode chordLoopMode = ChordLoopMode::OUTPUT;
    uint8_t frippertronicsDecay = 0;  // 0 = normal loop; 1-100 = percent of velocity kept
    uint8_t looperControlCount = 0;
    LooperControl looperControls[kMaxLooperControls] = {};
    uint8_t looperDoubleTapCount = 0;
    LooperControl looperDoubleTaps[kMaxLooperDoubleTaps] = {};
    char looperInputDevice[kDeviceNameSize] = {};  // empty = any
    uint8_t looperInputChannel = 0;                // 0 = any

    // Replaces the whole value with the default configuration: the global defaults and the
    // two starter controllers "Strumming Keyboard" and "Generic eDrums".
    void resetToDefaults();
};

// Takes the slot at controllerCount and sets the fields a new controller starts with; the
// slot's other fields keep what they held. Returns nullptr when all slots are in use.
ControllerConfig* addController(Config& config, const char* name, uint8_t inputChannel,
                                uint8_t outputChannel, DurationMode durationMode,
                                MappingMode mappingMode, uint8_t zoneCC);

// Takes the slot at padCount; minVelocity keeps the slot's value. Returns nullptr, changing
// nothing, when the controller already has kMaxPads pads.
PadConfig* addPad(ControllerConfig& controller, const char* name, uint8_t note, PadAction action,
                  uint8_t position, uint8_t alternate);

inline bool isBassPad(const PadConfig& pad) {
    return isBassPadAction(pad.action);
}

// Whether the controller gets a bass voice.
bool hasBassPad(const ControllerConfig& controller);

}  // namespace padchorus

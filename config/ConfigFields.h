#pragma once

#include <cstddef>
#include <cstdint>

#include "ConfigEnums.h"

namespace padchorus {

// The configuration's field tables: every field is one row, and the model's members, their
// defaults, the JSON reader and writer, the test comparison, the engine's "does this save
// change anything audible" check and the editor page's field map are all expanded from these
// rows (ConfigFieldVisit.h; cmake/ConfigFieldMap.cmake for the page). A new field is a new row
// here plus the code that uses it.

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

using Name = char[kNameSize];
using MapName = char[kMapNameSize];
using DeviceName = char[kDeviceNameSize];
using ZoneThresholds = uint8_t[kZoneThresholdCount];

constexpr int32_t kInt32Max = 2147483647;

// What a zoneThresh key that is present starts from before its elements overlay it.
constexpr ZoneThresholds kReaderZoneThresholds = {1, 30, 64, 95};

// The reader's rule for one key (the "rule" column). Every rule falls back without failing.
namespace rule {
struct Keep {};     // only an integer changes the field: inside the range it is taken, else 0
struct Ranged {};   // an integer inside the range, else the reader default
struct Wrapped {};  // any 32-bit integer modulo 256, else the reader default
struct Flag {};     // true or false, else the reader default
struct Text {};     // a string cut to the buffer, else the reader default
struct Named {};    // an enumeration string (unknown ones give its fallback), else the default
// zoneThresh: the reader default overlaid by the first four elements, each read loosely
// (fractions and numeric strings count) and stored modulo 256.
struct Thresholds {};
// outputMapName: a string, else older documents' noteMapName, else the reader default.
struct MapNameOrLegacy {};
// octaveProbability: an integer 0-255, else older documents' skipPct (wrapped, default 0).
struct ProbabilityOrSkipPct {};
}  // namespace rule

// Always: read and written. ReadOnly: read, never written (the writer carries it elsewhere).
enum class Io : uint8_t { Always, ReadOnly };

// What a change of the field means to the engine. Editor: a label or editor data the engine
// never reads, so a save that changes only these is silent. Engine: sounding notes end and
// the engine rebuilds. ChordInput: as Engine, and the held chord and latch start afresh.
enum class Sound : uint8_t { Editor, Engine, ChordInput };

// A list key missing from a document (or not an array): KeepList leaves the current entries,
// EmptyList sets the count to 0.
enum class WhenMissing : uint8_t { KeepList, EmptyList };

// What a list tells the reader about its elements: the looper's double taps read a missing
// action as NONE, its controls as RECORD_TOGGLE.
struct ListContext {
    LooperAction missingAction = LooperAction::RECORD_TOGGLE;
};

// Row formats (one row a line; the page's map generator reads these lines):
//   FIELD(key, type, rule, lo, hi, model default, reader default, io, sound, page)
//   LIST(key, element type, count type, count key, capacity, when missing, read and written
//        only when, sound, element context)
// - lo, hi: the integer range of the rule (Keep, Ranged); 0, 0 where the rule has none.
// - model default: for Config, the value of the default configuration (a constructed Config
//   is all zero); for the other records, the value a constructed slot has.
// - reader default: what the reader stores when the key is missing or unsuitable; an
//   expression that may use `record` (fields of the same record read above it) and `list`
//   (the ListContext of the list being read). 0 for Keep, which never falls back.
// - page: PAGE(form field, page default, keep|reset) for the settings the page edits in its
//   global form: the page default is what an empty field reads as and what the form starts
//   with; keep leaves the field when a received document lacks the key, reset sets the page
//   default. NOT_ON_PAGE elsewhere. Three defaults can differ on purpose (strumDelayMs: 50 in
//   the default configuration, kept by the reader, 4 on the page).

// clang-format off
#define PADCHORUS_PAD_FIELDS(FIELD, LIST) \
    FIELD(name,              Name,        Text,                 0, 0,   "",                 "Pad",              Always, Editor, NOT_ON_PAGE) \
    FIELD(note,              uint8_t,     Wrapped,              0, 255, 0,                  0,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(action,            PadAction,   Named,                0, 0,   PadAction::POSITION, PadAction::POSITION, Always, Engine, NOT_ON_PAGE) \
    FIELD(position,          uint8_t,     Wrapped,              0, 255, 0,                  1,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(alternate,         uint8_t,     Wrapped,              0, 255, 0,                  1,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(octave,            OctaveShift, Named,                0, 0,   OctaveShift::NONE,  OctaveShift::NONE,  Always, Engine, NOT_ON_PAGE) \
    FIELD(octaveProbability, uint8_t,     ProbabilityOrSkipPct, 0, 255, 0,                  0,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(minVelocity,       uint8_t,     Ranged,               0, 255, 0,                  0,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(approachThreshold, uint8_t,     Ranged,               0, 255, 0,                  0,                  Always, Engine, NOT_ON_PAGE)

#define PADCHORUS_CONNECTION_FIELDS(FIELD, LIST) \
    FIELD(inNote,      uint8_t, Wrapped, 0, 255, 0, 0, Always, Engine, NOT_ON_PAGE) \
    FIELD(outNote,     uint8_t, Wrapped, 0, 255, 0, 0, Always, Engine, NOT_ON_PAGE) \
    FIELD(minVelocity, uint8_t, Ranged,  0, 255, 0, 0, Always, Engine, NOT_ON_PAGE)

// outChannelMask: bit 0 = channel 1 ... bit 15 = channel 16.
#define PADCHORUS_CC_ROUTE_FIELDS(FIELD, LIST) \
    FIELD(inChannel,      uint8_t,  Ranged, 0, 255,   0,     0,           Always, Engine, NOT_ON_PAGE) \
    FIELD(inCC,           uint8_t,  Ranged, 0, 255,   0,     0,           Always, Engine, NOT_ON_PAGE) \
    FIELD(outCC,          uint8_t,  Ranged, 0, 255,   0,     record.inCC, Always, Engine, NOT_ON_PAGE) \
    FIELD(toggle,         bool,     Flag,   0, 0,     false, false,       Always, Engine, NOT_ON_PAGE) \
    FIELD(outChannelMask, uint16_t, Ranged, 0, 65535, 0,     0,           Always, Engine, NOT_ON_PAGE)

#define PADCHORUS_NOTE_TO_CC_RULE_FIELDS(FIELD, LIST) \
    FIELD(inNote,   uint8_t, Ranged, 0, 255, 0,   0,   Always, Engine, NOT_ON_PAGE) \
    FIELD(outCC,    uint8_t, Ranged, 0, 255, 0,   0,   Always, Engine, NOT_ON_PAGE) \
    FIELD(outValue, uint8_t, Ranged, 0, 255, 255, 255, Always, Engine, NOT_ON_PAGE)

// volumeCC 0 = fixed velocity 100.
#define PADCHORUS_CC_TO_NOTE_RULE_FIELDS(FIELD, LIST) \
    FIELD(inCC,       uint8_t,  Ranged, 0, 255,   0,  0,  Always, Engine, NOT_ON_PAGE) \
    FIELD(volumeCC,   uint8_t,  Ranged, 0, 255,   0,  0,  Always, Engine, NOT_ON_PAGE) \
    FIELD(durationMs, uint16_t, Ranged, 0, 65535, 80, 80, Always, Engine, NOT_ON_PAGE)

// The rule lists belong to one transformer kind each: other kinds neither read nor write them.
// The bass note lengths travel in the document's top-level "bass" object instead.
#define PADCHORUS_CONTROLLER_FIELDS(FIELD, LIST) \
    FIELD(name,                Name,           Text,            0, 0,     "",                          "Controller",                Always,   Editor, NOT_ON_PAGE) \
    FIELD(enabled,             bool,           Flag,            0, 0,     false,                       true,                        Always,   Engine, NOT_ON_PAGE) \
    FIELD(inputChannel,        uint8_t,        Wrapped,         0, 255,   0,                           10,                          Always,   Engine, NOT_ON_PAGE) \
    FIELD(outputChannel,       uint8_t,        Wrapped,         0, 255,   0,                           3,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(durationMode,        DurationMode,   Named,           0, 0,     DurationMode::PASSTHROUGH,   DurationMode::PASSTHROUGH,   Always,   Engine, NOT_ON_PAGE) \
    FIELD(mappingMode,         MappingMode,    Named,           0, 0,     MappingMode::DRUM_MAP,       MappingMode::DRUM_MAP,       Always,   Engine, NOT_ON_PAGE) \
    FIELD(actionCategory,      ActionCategory, Named,           0, 0,     ActionCategory::PADCHORUS,   ActionCategory::PADCHORUS,   Always,   Engine, NOT_ON_PAGE) \
    FIELD(splitNote,           uint8_t,        Wrapped,         0, 255,   0,                           0,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(splitLowChord,       bool,           Flag,            0, 0,     false,                       true,                        Always,   Engine, NOT_ON_PAGE) \
    FIELD(repeatOctaves,       bool,           Flag,            0, 0,     false,                       false,                       Always,   Engine, NOT_ON_PAGE) \
    FIELD(zoneCC,              uint8_t,        Wrapped,         0, 255,   0,                           0,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(aftertouch,          AftertouchMode, Named,           0, 0,     AftertouchMode::OFF,         AftertouchMode::OFF,         Always,   Engine, NOT_ON_PAGE) \
    FIELD(inputMapName,        MapName,        Text,            0, 0,     "",                          "",                          Always,   Editor, NOT_ON_PAGE) \
    FIELD(outputMapName,       MapName,        MapNameOrLegacy, 0, 0,     "",                          "",                          Always,   Editor, NOT_ON_PAGE) \
    FIELD(noteRangeMin,        uint8_t,        Ranged,          0, 255,   0,                           0,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(noteRangeMax,        uint8_t,        Ranged,          0, 255,   127,                         127,                         Always,   Engine, NOT_ON_PAGE) \
    FIELD(bassNoteDurationMs,  uint16_t,       Ranged,          0, 65535, 500,                         500,                         ReadOnly, Engine, NOT_ON_PAGE) \
    FIELD(bassPedalDurationMs, uint16_t,       Ranged,          0, 65535, 5000,                        5000,                        ReadOnly, Editor, NOT_ON_PAGE) \
    FIELD(bassPhraseTimeoutMs, uint16_t,       Ranged,          0, 65535, 800,                         800,                         Always,   Engine, NOT_ON_PAGE) \
    FIELD(ccNumber,            uint8_t,        Ranged,          0, 255,   1,                           1,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(ccNoteDurationMs,    uint16_t,       Ranged,          0, 65535, 80,                          80,                          Always,   Engine, NOT_ON_PAGE) \
    LIST(ccRoutes,      CCRoute,      int32_t, ccRouteCount,      kMaxCCRoutes,      EmptyList, record.actionCategory == ActionCategory::CC_ROUTER,       Engine, {}) \
    LIST(noteToCCRules, NoteToCCRule, int32_t, noteToCCRuleCount, kMaxNoteToCCRules, EmptyList, record.actionCategory == ActionCategory::NOTE_CC_CONVERT, Engine, {}) \
    LIST(ccToNoteRules, CCToNoteRule, int32_t, ccToNoteRuleCount, kMaxCCToNoteRules, EmptyList, record.actionCategory == ActionCategory::NOTE_CC_CONVERT, Engine, {}) \
    FIELD(strumVolumeCC,       uint8_t,        Ranged,          0, 255,   0,                           0,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(passthroughEnabled,  bool,           Flag,            0, 0,     false,                       false,                       Always,   Engine, NOT_ON_PAGE) \
    FIELD(passthroughChannel,  uint8_t,        Ranged,          0, 255,   5,                           5,                           Always,   Engine, NOT_ON_PAGE) \
    FIELD(inputDevice,         DeviceName,     Text,            0, 0,     "PadChorus",                 "PadChorus",                 Always,   Engine, NOT_ON_PAGE) \
    FIELD(outputDevice,        DeviceName,     Text,            0, 0,     "PadChorus",                 "PadChorus",                 Always,   Engine, NOT_ON_PAGE) \
    FIELD(passthroughDevice,   DeviceName,     Text,            0, 0,     "PadChorus",                 "PadChorus",                 Always,   Engine, NOT_ON_PAGE) \
    LIST(connections,   Connection,   uint8_t, connectionCount,   kMaxConnections,   EmptyList, true,                                                    Engine, {}) \
    FIELD(zoneThresh,          ZoneThresholds, Thresholds,      0, 255,   {},                          kReaderZoneThresholds,       Always,   Engine, NOT_ON_PAGE) \
    LIST(pads,          PadConfig,    int32_t, padCount,          kMaxPads,          EmptyList, true,                                                    Engine, {})

#define PADCHORUS_NOTE_MAP_ENTRY_FIELDS(FIELD, LIST) \
    FIELD(note,  uint8_t, Wrapped, 0, 255, 0,  0,  Always, Editor, NOT_ON_PAGE) \
    FIELD(label, Name,    Text,    0, 0,   "", "", Always, Editor, NOT_ON_PAGE)

// Note maps are editor data: the engine never reads them.
#define PADCHORUS_NOTE_MAP_FIELDS(FIELD, LIST) \
    FIELD(name, MapName,     Text,  0, 0, "",                 "Map",               Always, Editor, NOT_ON_PAGE) \
    FIELD(role, NoteMapRole, Named, 0, 0, NoteMapRole::input, NoteMapRole::output, Always, Editor, NOT_ON_PAGE) \
    LIST(entries, NoteMapEntry, uint8_t, entryCount, kMaxNoteMapEntries, EmptyList, true, Editor, {})

// isCC true: a control change, false: a note; number is the note or CC number.
#define PADCHORUS_LOOPER_CONTROL_FIELDS(FIELD, LIST) \
    FIELD(isCC,    bool,         Flag,   0, 0,   false,                       false,              Always, Engine, NOT_ON_PAGE) \
    FIELD(channel, uint8_t,      Ranged, 0, 255, 0,                           1,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(number,  uint8_t,      Ranged, 0, 255, 0,                           0,                  Always, Engine, NOT_ON_PAGE) \
    FIELD(action,  LooperAction, Named,  0, 0,   LooperAction::RECORD_TOGGLE, list.missingAction, Always, Engine, NOT_ON_PAGE)

// The document's top level, in the writer's order.
#define PADCHORUS_CONFIG_FIELDS(FIELD, LIST) \
    FIELD(configVersion,              uint8_t,       Ranged, 0,    255,       1,                     0,                     Always, Editor,     NOT_ON_PAGE) \
    FIELD(chordChannel,               uint8_t,       Keep,   0,    255,       1,                     0,                     Always, ChordInput, PAGE(chordChannel, 1, keep)) \
    FIELD(transposeChannel,           uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(transposeChannel, 0, keep)) \
    FIELD(strumDelayMs,               uint32_t,      Keep,   0,    kInt32Max, 50,                    0,                     Always, Engine,     PAGE(strumDelay, 4, keep)) \
    FIELD(noteDurationMs,             uint32_t,      Keep,   0,    kInt32Max, 80,                    0,                     Always, Engine,     PAGE(gateDuration, 80, keep)) \
    FIELD(expressiveSafetyGateMs,     uint32_t,      Keep,   0,    kInt32Max, 3000,                  0,                     Always, Engine,     PAGE(safetyGate, 3000, keep)) \
    FIELD(chordLatchMode,             uint8_t,       Keep,   0,    255,       1,                     0,                     Always, ChordInput, PAGE(latchMode, 1, keep)) \
    FIELD(chordLatchCC,               uint8_t,       Keep,   0,    255,       69,                    0,                     Always, Engine,     PAGE(latchCC, 69, keep)) \
    FIELD(chordLatchChannel,          uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(chordLatchChannel, 0, keep)) \
    FIELD(chordPassthroughEnabled,    bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(chordPassthroughEnabled, false, keep)) \
    FIELD(chordPassthroughChannel,    uint8_t,       Ranged, 0,    255,       3,                     6,                     Always, Engine,     PAGE(chordPassthroughChannel, 6, keep)) \
    FIELD(sustainPassthroughEnabled,  bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(sustainPassthroughEnabled, false, keep)) \
    FIELD(sustainPassthroughChannels, uint16_t,      Ranged, 0,    65535,     0,                     0,                     Always, Engine,     PAGE(sustainPassthroughChannels, 0, keep)) \
    FIELD(rootDetectEnabled,          bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(rootDetectEnabled, false, keep)) \
    FIELD(rootDetectChannel,          uint8_t,       Ranged, 0,    255,       2,                     2,                     Always, Engine,     PAGE(rootDetectChannel, 2, keep)) \
    FIELD(rootDetectOctave,           int8_t,        Ranged, -128, 127,       2,                     2,                     Always, Engine,     PAGE(rootDetectOctave, 2, keep)) \
    FIELD(rootDetectCCEnabled,        bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(rootDetectCCEnabled, false, keep)) \
    FIELD(rootDetectCC,               uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(rootDetectCC, 0, keep)) \
    FIELD(rootDetectCCChannel,        uint8_t,       Ranged, 0,    255,       1,                     1,                     Always, Engine,     PAGE(rootDetectCCChannel, 1, keep)) \
    FIELD(chordDebounceMs,            uint16_t,      Ranged, 0,    65535,     0,                     0,                     Always, Engine,     PAGE(chordDebounceMs, 0, keep)) \
    FIELD(chordExpandEnabled,         bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(chordExpandEnabled, false, keep)) \
    FIELD(chordExpandCC,              uint8_t,       Ranged, 0,    255,       1,                     1,                     Always, Engine,     PAGE(chordExpandCC, 1, keep)) \
    FIELD(chordExpandLiveUpdate,      bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(chordExpandLiveUpdate, false, keep)) \
    FIELD(chordInputMinNote,          uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(chordInputMinNote, 0, keep)) \
    FIELD(chordInputMaxNote,          uint8_t,       Ranged, 0,    255,       127,                   127,                   Always, Engine,     PAGE(chordInputMaxNote, 127, keep)) \
    FIELD(chordInputOctaveShift,      int8_t,        Ranged, -128, 127,       0,                     0,                     Always, Engine,     PAGE(chordInputOctaveShift, 0, keep)) \
    FIELD(chordInputDevice,           DeviceName,    Text,   0,    0,         "PadChorus",           "PadChorus",           Always, ChordInput, PAGE(chordInputDevice, "PadChorus", keep)) \
    FIELD(transposeInputDevice,       DeviceName,    Text,   0,    0,         "",                    "",                    Always, Engine,     PAGE(transposeInputDevice, "", keep)) \
    FIELD(chordPTDevice,              DeviceName,    Text,   0,    0,         "PadChorus",           "PadChorus",           Always, Engine,     PAGE(chordPTDevice, "PadChorus", keep)) \
    FIELD(rootDetectDevice,           DeviceName,    Text,   0,    0,         "PadChorus",           "PadChorus",           Always, Engine,     PAGE(rootDetectDevice, "PadChorus", keep)) \
    LIST(controllers,      ControllerConfig, int32_t, controllerCount,      kMaxControllers,      KeepList,  true, Engine, {}) \
    LIST(noteMaps,         NoteMap,          uint8_t, noteMapCount,         kMaxNoteMaps,         KeepList,  true, Editor, {}) \
    FIELD(looperEnabled,              bool,          Flag,   0,    0,         false,                 false,                 Always, Engine,     PAGE(looperEnabled, false, reset)) \
    FIELD(chordLoopMode,              ChordLoopMode, Named,  0,    0,         ChordLoopMode::OUTPUT, ChordLoopMode::OUTPUT, Always, Engine,     PAGE(chordLoopMode, "OUTPUT", reset)) \
    FIELD(frippertronicsDecay,        uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(frippertronicsDecay, 0, reset)) \
    FIELD(looperInputDevice,          DeviceName,    Text,   0,    0,         "",                    "",                    Always, Engine,     PAGE(looperInputDevice, "", reset)) \
    FIELD(looperInputChannel,         uint8_t,       Ranged, 0,    255,       0,                     0,                     Always, Engine,     PAGE(looperInputChannel, 0, reset)) \
    LIST(looperControls,   LooperControl,    uint8_t, looperControlCount,   kMaxLooperControls,   EmptyList, true, Engine, {}) \
    LIST(looperDoubleTaps, LooperControl,    uint8_t, looperDoubleTapCount, kMaxLooperDoubleTaps, EmptyList, true, Engine, {LooperAction::NONE})
// clang-format on

}  // namespace padchorus

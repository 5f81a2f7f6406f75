#include <cstring>

#include "ConfigJson.h"
#include "JsonFields.h"
#include "JsonParse.h"

namespace padchorus {

namespace {

using namespace jsonfields;

constexpr uint8_t kApproachThresholdOfLegacyApproach = 64;
constexpr uint16_t kDefaultBassNoteDurationMs = 500;
constexpr uint16_t kDefaultBassPedalDurationMs = 5000;

// Reads the elements of an array member into records, at most capacity of them; every element
// becomes one record, a non-object one with all its reader defaults. Returns the count read:
// 0 when the member is missing or not an array.
template <typename Record, size_t Capacity, typename ReadOne>
int readList(const Json& object, const char* key, Record (&records)[Capacity], ReadOne readOne) {
    const Json* list = member(object, key);
    if (list == nullptr || !list->is_array()) return 0;
    int count = 0;
    for (const Json& element : *list) {
        if (count == static_cast<int>(Capacity)) break;
        readOne(element, records[count++]);
    }
    return count;
}

void readGlobals(const Json& root, Config& config) {
    config.configVersion = rangedU8(root, "configVersion", 0);
    keep(root, "chordChannel", config.chordChannel);
    config.transposeChannel = rangedU8(root, "transposeChannel", 0);
    keep(root, "strumDelayMs", config.strumDelayMs);
    keep(root, "noteDurationMs", config.noteDurationMs);
    keep(root, "expressiveSafetyGateMs", config.expressiveSafetyGateMs);
    keep(root, "chordLatchMode", config.chordLatchMode);
    keep(root, "chordLatchCC", config.chordLatchCC);
    config.chordLatchChannel = rangedU8(root, "chordLatchChannel", 0);
    config.chordPassthroughEnabled = flag(root, "chordPassthroughEnabled", false);
    config.chordPassthroughChannel = rangedU8(root, "chordPassthroughChannel", 6);
    config.sustainPassthroughEnabled = flag(root, "sustainPassthroughEnabled", false);
    config.sustainPassthroughChannels = rangedU16(root, "sustainPassthroughChannels", 0);
    config.rootDetectEnabled = flag(root, "rootDetectEnabled", false);
    config.rootDetectChannel = rangedU8(root, "rootDetectChannel", 2);
    config.rootDetectOctave = rangedI8(root, "rootDetectOctave", 2);
    config.rootDetectCCEnabled = flag(root, "rootDetectCCEnabled", false);
    config.rootDetectCC = rangedU8(root, "rootDetectCC", 0);
    config.rootDetectCCChannel = rangedU8(root, "rootDetectCCChannel", 1);
    config.chordDebounceMs = rangedU16(root, "chordDebounceMs", 0);
    config.chordExpandEnabled = flag(root, "chordExpandEnabled", false);
    config.chordExpandCC = rangedU8(root, "chordExpandCC", 1);
    config.chordExpandLiveUpdate = flag(root, "chordExpandLiveUpdate", false);
    config.chordInputMinNote = rangedU8(root, "chordInputMinNote", 0);
    config.chordInputMaxNote = rangedU8(root, "chordInputMaxNote", 127);
    config.chordInputOctaveShift = rangedI8(root, "chordInputOctaveShift", 0);
    text(root, "chordInputDevice", config.chordInputDevice, kDefaultDeviceName);
    text(root, "transposeInputDevice", config.transposeInputDevice, "");
    text(root, "chordPTDevice", config.chordPTDevice, kDefaultDeviceName);
    text(root, "rootDetectDevice", config.rootDetectDevice, kDefaultDeviceName);
    config.looperEnabled = flag(root, "looperEnabled", false);
    config.chordLoopMode = name(root, "chordLoopMode", ChordLoopMode::OUTPUT);
    config.frippertronicsDecay = rangedU8(root, "frippertronicsDecay", 0);
    text(root, "looperInputDevice", config.looperInputDevice, "");
    config.looperInputChannel = rangedU8(root, "looperInputChannel", 0);
}

void readLooperLists(const Json& root, Config& config) {
    auto readControl = [](LooperAction readerDefault) {
        return [readerDefault](const Json& element, LooperControl& control) {
            control.isCC = flag(element, "isCC", false);
            control.channel = rangedU8(element, "channel", 1);
            control.number = rangedU8(element, "number", 0);
            control.action = name(element, "action", readerDefault);
        };
    };
    config.looperControlCount = static_cast<uint8_t>(readList(
        root, "looperControls", config.looperControls, readControl(LooperAction::RECORD_TOGGLE)));
    config.looperDoubleTapCount = static_cast<uint8_t>(readList(
        root, "looperDoubleTaps", config.looperDoubleTaps, readControl(LooperAction::NONE)));
}

void readConnection(const Json& element, Connection& connection) {
    connection.inNote = wrapped(element, "inNote", 0);
    connection.outNote = wrapped(element, "outNote", 0);
    connection.minVelocity = rangedU8(element, "minVelocity", 0);
}

void readCCRoute(const Json& element, CCRoute& route) {
    route.inChannel = rangedU8(element, "inChannel", 0);
    route.inCC = rangedU8(element, "inCC", 0);
    route.outCC = rangedU8(element, "outCC", route.inCC);
    route.toggle = flag(element, "toggle", false);
    route.outChannelMask = rangedU16(element, "outChannelMask", 0);
}

void readNoteToCCRule(const Json& element, NoteToCCRule& rule) {
    rule.inNote = rangedU8(element, "inNote", 0);
    rule.outCC = rangedU8(element, "outCC", 0);
    rule.outValue = rangedU8(element, "outValue", 255);
}

void readCCToNoteRule(const Json& element, CCToNoteRule& rule) {
    rule.inCC = rangedU8(element, "inCC", 0);
    rule.volumeCC = rangedU8(element, "volumeCC", 0);
    rule.durationMs = rangedU16(element, "durationMs", 80);
}

void readPad(const Json& element, PadConfig& pad) {
    text(element, "name", pad.name, "Pad");
    pad.note = wrapped(element, "note", 0);
    pad.action = name(element, "action", PadAction::POSITION);
    pad.position = wrapped(element, "position", 1);
    pad.alternate = wrapped(element, "alternate", 1);
    pad.octave = name(element, "octave", OctaveShift::NONE);
    std::optional<int32_t> given = integer(member(element, "octaveProbability"));
    pad.octaveProbability = (given && *given >= 0 && *given <= 255)
                                ? static_cast<uint8_t>(*given)
                                : wrapped(element, "skipPct", 0);
    pad.minVelocity = rangedU8(element, "minVelocity", 0);
    pad.approachThreshold = rangedU8(element, "approachThreshold", 0);
    if (pad.action == PadAction::BASS_APPROACH) {
        pad.action = PadAction::BASS_ROOT;
        pad.approachThreshold = kApproachThresholdOfLegacyApproach;
    }
}

void readZoneThresholds(const Json& element, ControllerConfig& controller) {
    static constexpr uint8_t kDefaults[kZoneThresholdCount] = {1, 30, 64, 95};
    std::memcpy(controller.zoneThresh, kDefaults, sizeof kDefaults);
    const Json* list = member(element, "zoneThresh");
    if (list == nullptr || !list->is_array()) return;
    for (size_t i = 0; i < list->size() && i < kZoneThresholdCount; ++i) {
        controller.zoneThresh[i] = looseByte((*list)[i]);
    }
}

// Older documents kept one octave for all bass pads on the controller itself.
void applyLegacyBassOctave(int8_t bassOctave, ControllerConfig& controller) {
    if (bassOctave != -2 && bassOctave != -1 && bassOctave != 1) return;
    for (int i = 0; i < controller.padCount; ++i) {
        PadConfig& pad = controller.pads[i];
        if (isBassPad(pad) && pad.octave == OctaveShift::NONE) {
            pad.octave = static_cast<OctaveShift>(bassOctave);
        }
    }
}

void readControllerSettings(const Json& element, ControllerConfig& controller) {
    text(element, "name", controller.name, "Controller");
    controller.inputChannel = wrapped(element, "inputChannel", 10);
    controller.outputChannel = wrapped(element, "outputChannel", 3);
    controller.durationMode = name(element, "durationMode", DurationMode::PASSTHROUGH);
    controller.mappingMode = name(element, "mappingMode", MappingMode::DRUM_MAP);
    controller.actionCategory = name(element, "actionCategory", ActionCategory::PADCHORUS);
    controller.splitNote = wrapped(element, "splitNote", 0);
    controller.splitLowChord = flag(element, "splitLowChord", true);
    controller.repeatOctaves = flag(element, "repeatOctaves", false);
    controller.zoneCC = wrapped(element, "zoneCC", 0);
    controller.aftertouch = name(element, "aftertouch", AftertouchMode::OFF);
    text(element, "inputMapName", controller.inputMapName, "");
    if (!textIfString(element, "outputMapName", controller.outputMapName,
                      sizeof controller.outputMapName) &&
        !textIfString(element, "noteMapName", controller.outputMapName,
                      sizeof controller.outputMapName)) {
        setText(controller.outputMapName, "");
    }
    controller.noteRangeMin = rangedU8(element, "noteRangeMin", 0);
    controller.noteRangeMax = rangedU8(element, "noteRangeMax", 127);
    controller.bassNoteDurationMs =
        rangedU16(element, "bassNoteDurationMs", kDefaultBassNoteDurationMs);
    controller.bassPedalDurationMs =
        rangedU16(element, "bassPedalDurationMs", kDefaultBassPedalDurationMs);
    controller.bassPhraseTimeoutMs = rangedU16(element, "bassPhraseTimeoutMs", 800);
    controller.ccNumber = rangedU8(element, "ccNumber", 1);
    controller.ccNoteDurationMs = rangedU16(element, "ccNoteDurationMs", 80);
    controller.strumVolumeCC = rangedU8(element, "strumVolumeCC", 0);
    controller.passthroughEnabled = flag(element, "passthroughEnabled", false);
    controller.passthroughChannel = rangedU8(element, "passthroughChannel", 5);
    text(element, "inputDevice", controller.inputDevice, kDefaultDeviceName);
    text(element, "outputDevice", controller.outputDevice, kDefaultDeviceName);
    text(element, "passthroughDevice", controller.passthroughDevice, kDefaultDeviceName);
}

// Rule lists belong to one transformer kind each; other kinds ignore them even when present.
void readRuleLists(const Json& element, ControllerConfig& controller) {
    controller.ccRouteCount = 0;
    controller.noteToCCRuleCount = 0;
    controller.ccToNoteRuleCount = 0;
    if (controller.actionCategory == ActionCategory::CC_ROUTER) {
        controller.ccRouteCount = readList(element, "ccRoutes", controller.ccRoutes, readCCRoute);
    }
    if (controller.actionCategory == ActionCategory::NOTE_CC_CONVERT) {
        controller.noteToCCRuleCount =
            readList(element, "noteToCCRules", controller.noteToCCRules, readNoteToCCRule);
        controller.ccToNoteRuleCount =
            readList(element, "ccToNoteRules", controller.ccToNoteRules, readCCToNoteRule);
    }
}

void readController(const Json& element, ControllerConfig& controller) {
    readControllerSettings(element, controller);
    int8_t bassOctave = rangedI8(element, "bassOctave", 0);
    readRuleLists(element, controller);
    controller.connectionCount = static_cast<uint8_t>(
        readList(element, "connections", controller.connections, readConnection));
    controller.enabled = flag(element, "enabled", true);
    readZoneThresholds(element, controller);
    controller.padCount = readList(element, "pads", controller.pads, readPad);
    applyLegacyBassOctave(bassOctave, controller);
}

void readNoteMapEntry(const Json& element, NoteMapEntry& entry) {
    entry.note = wrapped(element, "note", 0);
    text(element, "label", entry.label, "");
}

void readNoteMap(const Json& element, NoteMap& map) {
    text(element, "name", map.name, "Map");
    map.role = name(element, "role", NoteMapRole::output);
    map.entryCount =
        static_cast<uint8_t>(readList(element, "entries", map.entries, readNoteMapEntry));
}

void readControllers(const Json& root, Config& config) {
    const Json* list = member(root, "controllers");
    if (list == nullptr || !list->is_array()) return;
    config.controllerCount = readList(root, "controllers", config.controllers, readController);
}

void readNoteMaps(const Json& root, Config& config) {
    const Json* list = member(root, "noteMaps");
    if (list == nullptr || !list->is_array()) return;
    config.noteMapCount =
        static_cast<uint8_t>(readList(root, "noteMaps", config.noteMaps, readNoteMap));
}

// Older documents described a single bass player at the top level; it becomes a controller.
void addLegacyBassController(const Json& root, Config& config) {
    const Json* bass = member(root, "bass");
    if (bass == nullptr || !bass->is_object()) return;
    const Json* enabled = member(*bass, "enabled");
    if (enabled == nullptr || !enabled->is_boolean() || !enabled->get<bool>()) return;
    if (config.controllerCount < 0 || config.controllerCount >= kMaxControllers) return;
    ControllerConfig& controller = config.controllers[config.controllerCount];
    controller = ControllerConfig();
    setText(controller.name, "Bass");
    controller.inputChannel = config.controllerCount == 0 ? 2 : config.controllers[0].inputChannel;
    controller.outputChannel = rangedU8(*bass, "outputChannel", 4);
    controller.actionCategory = ActionCategory::PADCHORUS;
    controller.enabled = true;
    controller.bassNoteDurationMs = rangedU16(*bass, "noteDurationMs", kDefaultBassNoteDurationMs);
    controller.bassPedalDurationMs =
        rangedU16(*bass, "pedalDurationMs", kDefaultBassPedalDurationMs);
    controller.padCount = 0;
    ++config.controllerCount;
}

// The bass note lengths travel in the top-level "bass" object, one pair for every bass player.
void applyBassNoteLengths(const Json& root, Config& config) {
    const Json noBass;
    const Json* bass = member(root, "bass");
    const Json& lengths = bass != nullptr ? *bass : noBass;
    uint16_t noteDurationMs = rangedU16(lengths, "noteDurationMs", kDefaultBassNoteDurationMs);
    uint16_t pedalDurationMs = rangedU16(lengths, "pedalDurationMs", kDefaultBassPedalDurationMs);
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        ControllerConfig& controller = config.controllers[i];
        if (!hasBassPad(controller)) continue;
        controller.bassNoteDurationMs = noteDurationMs;
        controller.bassPedalDurationMs = pedalDurationMs;
    }
}

void readDocument(const Json& root, Config& config) {
    readGlobals(root, config);
    readLooperLists(root, config);
    readControllers(root, config);
    readNoteMaps(root, config);
    addLegacyBassController(root, config);
    applyBassNoteLengths(root, config);
}

}  // namespace

bool readConfigJson(Config& config, const char* text, size_t length) {
    Json document;
    if (!parseJsonValue(text, length, kConfigNestingLimit, document)) return false;
    readDocument(document, config);
    return true;
}

bool readConfigJson(Config& config, const char* text) {
    return readConfigJson(config, text, text != nullptr ? std::strlen(text) : 0);
}

}  // namespace padchorus

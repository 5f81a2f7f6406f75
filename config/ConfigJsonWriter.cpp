#include <cstring>
#include <string>

#include "ConfigJson.h"
#include "ConfigJsonDocument.h"

namespace padchorus {

namespace {

// The text of a full model is about 370 KB; reserving a generous guess from the table counts
// spares most regrowth copies without computing the size exactly.
size_t expectedDocumentSize(const Config& config) {
    size_t size = 2048 + 160 * static_cast<size_t>(config.looperControlCount) +
                  160 * static_cast<size_t>(config.looperDoubleTapCount);
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        size += 2048 + 48 * static_cast<size_t>(controller.connectionCount) +
                320 * static_cast<size_t>(controller.padCount > 0 ? controller.padCount : 0);
    }
    for (int i = 0; i < config.noteMapCount && i < kMaxNoteMaps; ++i) {
        size += 128 + 160 * static_cast<size_t>(config.noteMaps[i].entryCount);
    }
    return size;
}

template <size_t N>
void writeText(JsonTextWriter& out, const char* name, const char (&buffer)[N]) {
    out.key(name);
    out.string(buffer, strnlen(buffer, N));
}

void writeInteger(JsonTextWriter& out, const char* name, int64_t value) {
    out.key(name);
    out.integer(value);
}

void writeFlag(JsonTextWriter& out, const char* name, bool value) {
    out.key(name);
    out.boolean(value);
}

template <typename Enum>
void writeName(JsonTextWriter& out, const char* name, Enum code) {
    out.key(name);
    out.plainString(enumToString(code));
}

template <typename Record, size_t Capacity, typename WriteOne>
void writeList(JsonTextWriter& out, const char* name, const Record (&records)[Capacity], int count,
               WriteOne writeOne) {
    out.key(name);
    out.beginArray();
    for (int i = 0; i < count && i < static_cast<int>(Capacity); ++i) {
        out.beginObject();
        writeOne(out, records[i]);
        out.endObject();
    }
    out.endArray();
}

void writeLooperControl(JsonTextWriter& out, const LooperControl& control) {
    writeFlag(out, "isCC", control.isCC);
    writeInteger(out, "channel", control.channel);
    writeInteger(out, "number", control.number);
    writeName(out, "action", control.action);
}

void writeConnection(JsonTextWriter& out, const Connection& connection) {
    writeInteger(out, "inNote", connection.inNote);
    writeInteger(out, "outNote", connection.outNote);
    writeInteger(out, "minVelocity", connection.minVelocity);
}

void writeCCRoute(JsonTextWriter& out, const CCRoute& route) {
    writeInteger(out, "inChannel", route.inChannel);
    writeInteger(out, "inCC", route.inCC);
    writeInteger(out, "outCC", route.outCC);
    writeFlag(out, "toggle", route.toggle);
    writeInteger(out, "outChannelMask", route.outChannelMask);
}

void writeNoteToCCRule(JsonTextWriter& out, const NoteToCCRule& rule) {
    writeInteger(out, "inNote", rule.inNote);
    writeInteger(out, "outCC", rule.outCC);
    writeInteger(out, "outValue", rule.outValue);
}

void writeCCToNoteRule(JsonTextWriter& out, const CCToNoteRule& rule) {
    writeInteger(out, "inCC", rule.inCC);
    writeInteger(out, "volumeCC", rule.volumeCC);
    writeInteger(out, "durationMs", rule.durationMs);
}

void writePad(JsonTextWriter& out, const PadConfig& pad) {
    writeText(out, "name", pad.name);
    writeInteger(out, "note", pad.note);
    writeName(out, "action", pad.action);
    writeInteger(out, "position", pad.position);
    writeInteger(out, "alternate", pad.alternate);
    writeName(out, "octave", pad.octave);
    writeInteger(out, "octaveProbability", pad.octaveProbability);
    writeInteger(out, "minVelocity", pad.minVelocity);
    writeInteger(out, "approachThreshold", pad.approachThreshold);
}

void writeControllerSettings(JsonTextWriter& out, const ControllerConfig& controller) {
    writeText(out, "name", controller.name);
    writeFlag(out, "enabled", controller.enabled);
    writeInteger(out, "inputChannel", controller.inputChannel);
    writeInteger(out, "outputChannel", controller.outputChannel);
    writeName(out, "durationMode", controller.durationMode);
    writeName(out, "mappingMode", controller.mappingMode);
    writeName(out, "actionCategory", controller.actionCategory);
    writeInteger(out, "splitNote", controller.splitNote);
    writeFlag(out, "splitLowChord", controller.splitLowChord);
    writeFlag(out, "repeatOctaves", controller.repeatOctaves);
    writeInteger(out, "zoneCC", controller.zoneCC);
    writeName(out, "aftertouch", controller.aftertouch);
    writeText(out, "inputMapName", controller.inputMapName);
    writeText(out, "outputMapName", controller.outputMapName);
    writeInteger(out, "noteRangeMin", controller.noteRangeMin);
    writeInteger(out, "noteRangeMax", controller.noteRangeMax);
    writeInteger(out, "bassPhraseTimeoutMs", controller.bassPhraseTimeoutMs);
    writeInteger(out, "ccNumber", controller.ccNumber);
    writeInteger(out, "ccNoteDurationMs", controller.ccNoteDurationMs);
}

void writeRuleTables(JsonTextWriter& out, const ControllerConfig& controller) {
    if (controller.actionCategory == ActionCategory::CC_ROUTER) {
        writeList(out, "ccRoutes", controller.ccRoutes, controller.ccRouteCount, writeCCRoute);
    }
    if (controller.actionCategory == ActionCategory::NOTE_CC_CONVERT) {
        writeList(out, "noteToCCRules", controller.noteToCCRules, controller.noteToCCRuleCount,
                  writeNoteToCCRule);
        writeList(out, "ccToNoteRules", controller.ccToNoteRules, controller.ccToNoteRuleCount,
                  writeCCToNoteRule);
    }
}

void writeController(JsonTextWriter& out, const ControllerConfig& controller) {
    writeControllerSettings(out, controller);
    writeRuleTables(out, controller);
    writeInteger(out, "strumVolumeCC", controller.strumVolumeCC);
    writeFlag(out, "passthroughEnabled", controller.passthroughEnabled);
    writeInteger(out, "passthroughChannel", controller.passthroughChannel);
    writeText(out, "inputDevice", controller.inputDevice);
    writeText(out, "outputDevice", controller.outputDevice);
    writeText(out, "passthroughDevice", controller.passthroughDevice);
    writeList(out, "connections", controller.connections, controller.connectionCount,
              writeConnection);
    out.key("zoneThresh");
    out.beginArray();
    for (uint8_t threshold : controller.zoneThresh) out.integer(threshold);
    out.endArray();
    writeList(out, "pads", controller.pads, controller.padCount, writePad);
}

void writeNoteMapEntry(JsonTextWriter& out, const NoteMapEntry& entry) {
    writeInteger(out, "note", entry.note);
    writeText(out, "label", entry.label);
}

void writeNoteMap(JsonTextWriter& out, const NoteMap& map) {
    writeText(out, "name", map.name);
    writeName(out, "role", map.role);
    writeList(out, "entries", map.entries, map.entryCount, writeNoteMapEntry);
}

void writeGlobals(JsonTextWriter& out, const Config& config) {
    writeInteger(out, "configVersion", config.configVersion);
    writeInteger(out, "chordChannel", config.chordChannel);
    writeInteger(out, "transposeChannel", config.transposeChannel);
    writeInteger(out, "strumDelayMs", config.strumDelayMs);
    writeInteger(out, "noteDurationMs", config.noteDurationMs);
    writeInteger(out, "expressiveSafetyGateMs", config.expressiveSafetyGateMs);
    writeInteger(out, "chordLatchMode", config.chordLatchMode);
    writeInteger(out, "chordLatchCC", config.chordLatchCC);
    writeInteger(out, "chordLatchChannel", config.chordLatchChannel);
    writeFlag(out, "chordPassthroughEnabled", config.chordPassthroughEnabled);
    writeInteger(out, "chordPassthroughChannel", config.chordPassthroughChannel);
    writeFlag(out, "sustainPassthroughEnabled", config.sustainPassthroughEnabled);
    writeInteger(out, "sustainPassthroughChannels", config.sustainPassthroughChannels);
    writeFlag(out, "rootDetectEnabled", config.rootDetectEnabled);
    writeInteger(out, "rootDetectChannel", config.rootDetectChannel);
    writeInteger(out, "rootDetectOctave", config.rootDetectOctave);
    writeFlag(out, "rootDetectCCEnabled", config.rootDetectCCEnabled);
    writeInteger(out, "rootDetectCC", config.rootDetectCC);
    writeInteger(out, "rootDetectCCChannel", config.rootDetectCCChannel);
    writeInteger(out, "chordDebounceMs", config.chordDebounceMs);
    writeFlag(out, "chordExpandEnabled", config.chordExpandEnabled);
    writeInteger(out, "chordExpandCC", config.chordExpandCC);
    writeFlag(out, "chordExpandLiveUpdate", config.chordExpandLiveUpdate);
    writeInteger(out, "chordInputMinNote", config.chordInputMinNote);
    writeInteger(out, "chordInputMaxNote", config.chordInputMaxNote);
    writeInteger(out, "chordInputOctaveShift", config.chordInputOctaveShift);
    writeText(out, "chordInputDevice", config.chordInputDevice);
    writeText(out, "transposeInputDevice", config.transposeInputDevice);
    writeText(out, "chordPTDevice", config.chordPTDevice);
    writeText(out, "rootDetectDevice", config.rootDetectDevice);
}

void writeLooper(JsonTextWriter& out, const Config& config) {
    writeFlag(out, "looperEnabled", config.looperEnabled);
    writeName(out, "chordLoopMode", config.chordLoopMode);
    writeInteger(out, "frippertronicsDecay", config.frippertronicsDecay);
    writeText(out, "looperInputDevice", config.looperInputDevice);
    writeInteger(out, "looperInputChannel", config.looperInputChannel);
    writeList(out, "looperControls", config.looperControls, config.looperControlCount,
              writeLooperControl);
    writeList(out, "looperDoubleTaps", config.looperDoubleTaps, config.looperDoubleTapCount,
              writeLooperControl);
}

// Bass note lengths are read back only from the top-level "bass" object, which also applies
// them to every bass player; without it a restart would reset them to 500 and 5000 ms. The
// object carries no "enabled" so that no reader turns it into a legacy bass controller.
void writeBassNoteLengths(JsonTextWriter& out, const Config& config) {
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!hasBassPad(controller)) continue;
        out.key("bass");
        out.beginObject();
        writeInteger(out, "noteDurationMs", controller.bassNoteDurationMs);
        writeInteger(out, "pedalDurationMs", controller.bassPedalDurationMs);
        out.endObject();
        return;
    }
}

}  // namespace

JsonTextWriter configDocumentWriter(int indent, const Config& config) {
    JsonTextWriter out(indent, expectedDocumentSize(config) * (indent > 0 ? 2 : 1));
    out.beginObject();
    writeGlobals(out, config);
    writeList(out, "controllers", config.controllers, config.controllerCount, writeController);
    writeList(out, "noteMaps", config.noteMaps, config.noteMapCount, writeNoteMap);
    writeLooper(out, config);
    writeBassNoteLengths(out, config);
    return out;
}

std::string writeConfigJson(const Config& config) {
    JsonTextWriter out = configDocumentWriter(0, config);
    out.endObject();
    return out.take();
}

std::string writeConfigFileJson(const Config& config) {
    JsonTextWriter out = configDocumentWriter(kConfigFileIndent, config);
    out.endObject();
    std::string text = out.take();
    text += '\n';
    return text;
}

}  // namespace padchorus

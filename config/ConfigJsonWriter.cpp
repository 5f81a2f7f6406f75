#include <cstring>
#include <string>

#include "ConfigJson.h"
#include "ConfigJsonDocument.h"
#include "JsonParse.h"

namespace padchorus {

namespace {

template <size_t N>
std::string textOf(const char (&buffer)[N]) {
    return std::string(buffer, strnlen(buffer, N));
}

template <typename Record, size_t Capacity, typename WriteOne>
Json listOf(const Record (&records)[Capacity], int count, WriteOne writeOne) {
    Json list = Json::array();
    for (int i = 0; i < count && i < static_cast<int>(Capacity); ++i) {
        list.push_back(writeOne(records[i]));
    }
    return list;
}

Json looperControlJson(const LooperControl& control) {
    return Json{{"isCC", control.isCC},
                {"channel", control.channel},
                {"number", control.number},
                {"action", enumToString(control.action)}};
}

Json connectionJson(const Connection& connection) {
    return Json{{"inNote", connection.inNote},
                {"outNote", connection.outNote},
                {"minVelocity", connection.minVelocity}};
}

Json ccRouteJson(const CCRoute& route) {
    return Json{{"inChannel", route.inChannel},
                {"inCC", route.inCC},
                {"outCC", route.outCC},
                {"toggle", route.toggle},
                {"outChannelMask", route.outChannelMask}};
}

Json noteToCCRuleJson(const NoteToCCRule& rule) {
    return Json{{"inNote", rule.inNote}, {"outCC", rule.outCC}, {"outValue", rule.outValue}};
}

Json ccToNoteRuleJson(const CCToNoteRule& rule) {
    return Json{{"inCC", rule.inCC}, {"volumeCC", rule.volumeCC}, {"durationMs", rule.durationMs}};
}

Json padJson(const PadConfig& pad) {
    return Json{{"name", textOf(pad.name)},
                {"note", pad.note},
                {"action", enumToString(pad.action)},
                {"position", pad.position},
                {"alternate", pad.alternate},
                {"octave", enumToString(pad.octave)},
                {"octaveProbability", pad.octaveProbability},
                {"minVelocity", pad.minVelocity},
                {"approachThreshold", pad.approachThreshold}};
}

Json controllerJson(const ControllerConfig& controller) {
    Json json = Json::object();
    json["name"] = textOf(controller.name);
    json["enabled"] = controller.enabled;
    json["inputChannel"] = controller.inputChannel;
    json["outputChannel"] = controller.outputChannel;
    json["durationMode"] = enumToString(controller.durationMode);
    json["mappingMode"] = enumToString(controller.mappingMode);
    json["actionCategory"] = enumToString(controller.actionCategory);
    json["splitNote"] = controller.splitNote;
    json["splitLowChord"] = controller.splitLowChord;
    json["repeatOctaves"] = controller.repeatOctaves;
    json["zoneCC"] = controller.zoneCC;
    json["aftertouch"] = enumToString(controller.aftertouch);
    json["inputMapName"] = textOf(controller.inputMapName);
    json["outputMapName"] = textOf(controller.outputMapName);
    json["noteRangeMin"] = controller.noteRangeMin;
    json["noteRangeMax"] = controller.noteRangeMax;
    json["bassPhraseTimeoutMs"] = controller.bassPhraseTimeoutMs;
    json["ccNumber"] = controller.ccNumber;
    json["ccNoteDurationMs"] = controller.ccNoteDurationMs;
    if (controller.actionCategory == ActionCategory::CC_ROUTER) {
        json["ccRoutes"] = listOf(controller.ccRoutes, controller.ccRouteCount, ccRouteJson);
    }
    if (controller.actionCategory == ActionCategory::NOTE_CC_CONVERT) {
        json["noteToCCRules"] =
            listOf(controller.noteToCCRules, controller.noteToCCRuleCount, noteToCCRuleJson);
        json["ccToNoteRules"] =
            listOf(controller.ccToNoteRules, controller.ccToNoteRuleCount, ccToNoteRuleJson);
    }
    json["strumVolumeCC"] = controller.strumVolumeCC;
    json["passthroughEnabled"] = controller.passthroughEnabled;
    json["passthroughChannel"] = controller.passthroughChannel;
    json["inputDevice"] = textOf(controller.inputDevice);
    json["outputDevice"] = textOf(controller.outputDevice);
    json["passthroughDevice"] = textOf(controller.passthroughDevice);
    json["connections"] =
        listOf(controller.connections, controller.connectionCount, connectionJson);
    json["zoneThresh"] = Json::array();
    for (uint8_t threshold : controller.zoneThresh) json["zoneThresh"].push_back(threshold);
    json["pads"] = listOf(controller.pads, controller.padCount, padJson);
    return json;
}

Json noteMapEntryJson(const NoteMapEntry& entry) {
    return Json{{"note", entry.note}, {"label", textOf(entry.label)}};
}

Json noteMapJson(const NoteMap& map) {
    return Json{{"name", textOf(map.name)},
                {"role", enumToString(map.role)},
                {"entries", listOf(map.entries, map.entryCount, noteMapEntryJson)}};
}

void addGlobals(const Config& config, Json& json) {
    json["configVersion"] = config.configVersion;
    json["chordChannel"] = config.chordChannel;
    json["transposeChannel"] = config.transposeChannel;
    json["strumDelayMs"] = config.strumDelayMs;
    json["noteDurationMs"] = config.noteDurationMs;
    json["expressiveSafetyGateMs"] = config.expressiveSafetyGateMs;
    json["chordLatchMode"] = config.chordLatchMode;
    json["chordLatchCC"] = config.chordLatchCC;
    json["chordLatchChannel"] = config.chordLatchChannel;
    json["chordPassthroughEnabled"] = config.chordPassthroughEnabled;
    json["chordPassthroughChannel"] = config.chordPassthroughChannel;
    json["sustainPassthroughEnabled"] = config.sustainPassthroughEnabled;
    json["sustainPassthroughChannels"] = config.sustainPassthroughChannels;
    json["rootDetectEnabled"] = config.rootDetectEnabled;
    json["rootDetectChannel"] = config.rootDetectChannel;
    json["rootDetectOctave"] = config.rootDetectOctave;
    json["rootDetectCCEnabled"] = config.rootDetectCCEnabled;
    json["rootDetectCC"] = config.rootDetectCC;
    json["rootDetectCCChannel"] = config.rootDetectCCChannel;
    json["chordDebounceMs"] = config.chordDebounceMs;
    json["chordExpandEnabled"] = config.chordExpandEnabled;
    json["chordExpandCC"] = config.chordExpandCC;
    json["chordExpandLiveUpdate"] = config.chordExpandLiveUpdate;
    json["chordInputMinNote"] = config.chordInputMinNote;
    json["chordInputMaxNote"] = config.chordInputMaxNote;
    json["chordInputOctaveShift"] = config.chordInputOctaveShift;
    json["chordInputDevice"] = textOf(config.chordInputDevice);
    json["transposeInputDevice"] = textOf(config.transposeInputDevice);
    json["chordPTDevice"] = textOf(config.chordPTDevice);
    json["rootDetectDevice"] = textOf(config.rootDetectDevice);
}

// Bass note lengths are read back only from the top-level "bass" object, which also applies
// them to every bass player; without it a restart would reset them to 500 and 5000 ms. The
// object carries no "enabled" so that no reader turns it into a legacy bass controller.
void addBassNoteLengths(const Config& config, Json& json) {
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!hasBassPad(controller)) continue;
        json["bass"] = Json{{"noteDurationMs", controller.bassNoteDurationMs},
                            {"pedalDurationMs", controller.bassPedalDurationMs}};
        return;
    }
}

}  // namespace

Json configJsonDocument(const Config& config) {
    Json json = Json::object();
    addGlobals(config, json);
    json["controllers"] = listOf(config.controllers, config.controllerCount, controllerJson);
    json["noteMaps"] = listOf(config.noteMaps, config.noteMapCount, noteMapJson);
    json["looperEnabled"] = config.looperEnabled;
    json["chordLoopMode"] = enumToString(config.chordLoopMode);
    json["frippertronicsDecay"] = config.frippertronicsDecay;
    json["looperInputDevice"] = textOf(config.looperInputDevice);
    json["looperInputChannel"] = config.looperInputChannel;
    json["looperControls"] =
        listOf(config.looperControls, config.looperControlCount, looperControlJson);
    json["looperDoubleTaps"] =
        listOf(config.looperDoubleTaps, config.looperDoubleTapCount, looperControlJson);
    addBassNoteLengths(config, json);
    return json;
}

std::string writeConfigJson(const Config& config) {
    // Text fields are cut byte-wise and may end in a broken UTF-8 sequence; dropping those
    // bytes keeps the document valid, so it always reads back.
    return configJsonDocument(config).dump(-1, ' ', false, Json::error_handler_t::ignore);
}

}  // namespace padchorus

#include "ConfigCompare.h"

#include <cstring>
#include <sstream>

namespace padchorus::testing {

namespace {

// A record that grows needs its new fields compared below; these sizes flag that.
static_assert(sizeof(Config) == 71780, "compare the new Config field");
static_assert(sizeof(ControllerConfig) == 1960, "compare the new ControllerConfig field");
static_assert(sizeof(PadConfig) == 32, "compare the new PadConfig field");
static_assert(sizeof(NoteMap) == 3234, "compare the new NoteMap field");
static_assert(sizeof(LooperControl) == 4, "compare the new LooperControl field");

class Differences {
public:
    explicit Differences(std::vector<std::string>& out) : out_(out) {}

    template <typename Value>
    void value(const std::string& path, Value expected, Value actual) {
        if (expected == actual) return;
        std::ostringstream line;
        line << path << ": expected " << +static_cast<long long>(expected) << ", got "
             << +static_cast<long long>(actual);
        out_.push_back(line.str());
    }

    void text(const std::string& path, const char* expected, const char* actual) {
        if (std::strcmp(expected, actual) != 0) {
            out_.push_back(path + ": expected \"" + expected + "\", got \"" + actual + "\"");
        }
    }

private:
    std::vector<std::string>& out_;
};

std::string at(const std::string& path, const char* list, int index) {
    return path + list + "[" + std::to_string(index) + "]";
}

#define SAME(field) diff.value(path + "." #field, expected.field, actual.field)
#define SAME_TEXT(field) diff.text(path + "." #field, expected.field, actual.field)

void comparePad(Differences& diff, const std::string& path, const PadConfig& expected,
                const PadConfig& actual) {
    SAME_TEXT(name);
    SAME(note);
    SAME(action);
    SAME(position);
    SAME(alternate);
    SAME(octave);
    SAME(octaveProbability);
    SAME(minVelocity);
    SAME(approachThreshold);
}

void compareRules(Differences& diff, const std::string& path, const ControllerConfig& expected,
                  const ControllerConfig& actual) {
    for (int i = 0; i < expected.connectionCount && i < actual.connectionCount; ++i) {
        std::string item = at(path, ".connections", i);
        diff.value(item + ".inNote", expected.connections[i].inNote, actual.connections[i].inNote);
        diff.value(item + ".outNote", expected.connections[i].outNote,
                   actual.connections[i].outNote);
        diff.value(item + ".minVelocity", expected.connections[i].minVelocity,
                   actual.connections[i].minVelocity);
    }
    for (int i = 0; i < expected.ccRouteCount && i < actual.ccRouteCount; ++i) {
        std::string item = at(path, ".ccRoutes", i);
        const CCRoute& e = expected.ccRoutes[i];
        const CCRoute& a = actual.ccRoutes[i];
        diff.value(item + ".inChannel", e.inChannel, a.inChannel);
        diff.value(item + ".inCC", e.inCC, a.inCC);
        diff.value(item + ".outCC", e.outCC, a.outCC);
        diff.value(item + ".toggle", e.toggle, a.toggle);
        diff.value(item + ".outChannelMask", e.outChannelMask, a.outChannelMask);
    }
    for (int i = 0; i < expected.noteToCCRuleCount && i < actual.noteToCCRuleCount; ++i) {
        std::string item = at(path, ".noteToCCRules", i);
        const NoteToCCRule& e = expected.noteToCCRules[i];
        const NoteToCCRule& a = actual.noteToCCRules[i];
        diff.value(item + ".inNote", e.inNote, a.inNote);
        diff.value(item + ".outCC", e.outCC, a.outCC);
        diff.value(item + ".outValue", e.outValue, a.outValue);
    }
    for (int i = 0; i < expected.ccToNoteRuleCount && i < actual.ccToNoteRuleCount; ++i) {
        std::string item = at(path, ".ccToNoteRules", i);
        const CCToNoteRule& e = expected.ccToNoteRules[i];
        const CCToNoteRule& a = actual.ccToNoteRules[i];
        diff.value(item + ".inCC", e.inCC, a.inCC);
        diff.value(item + ".volumeCC", e.volumeCC, a.volumeCC);
        diff.value(item + ".durationMs", e.durationMs, a.durationMs);
    }
}

void compareController(Differences& diff, const std::string& path, const ControllerConfig& expected,
                       const ControllerConfig& actual) {
    SAME_TEXT(name);
    SAME(inputChannel);
    SAME(outputChannel);
    SAME(durationMode);
    SAME(mappingMode);
    SAME(actionCategory);
    SAME(enabled);
    SAME(splitNote);
    SAME(splitLowChord);
    SAME(repeatOctaves);
    SAME(zoneCC);
    for (int i = 0; i < kZoneThresholdCount; ++i) SAME(zoneThresh[i]);
    SAME(aftertouch);
    SAME_TEXT(inputMapName);
    SAME_TEXT(outputMapName);
    SAME(connectionCount);
    SAME(padCount);
    SAME(noteRangeMin);
    SAME(noteRangeMax);
    SAME(bassNoteDurationMs);
    SAME(bassPedalDurationMs);
    SAME(bassPhraseTimeoutMs);
    SAME(ccNumber);
    SAME(ccNoteDurationMs);
    SAME(ccRouteCount);
    SAME(noteToCCRuleCount);
    SAME(ccToNoteRuleCount);
    SAME(strumVolumeCC);
    SAME(passthroughEnabled);
    SAME(passthroughChannel);
    SAME_TEXT(inputDevice);
    SAME_TEXT(outputDevice);
    SAME_TEXT(passthroughDevice);
    compareRules(diff, path, expected, actual);
    for (int i = 0; i < expected.padCount && i < actual.padCount; ++i) {
        comparePad(diff, at(path, ".pads", i), expected.pads[i], actual.pads[i]);
    }
}

void compareNoteMap(Differences& diff, const std::string& path, const NoteMap& expected,
                    const NoteMap& actual) {
    SAME_TEXT(name);
    SAME(role);
    SAME(entryCount);
    for (int i = 0; i < expected.entryCount && i < actual.entryCount; ++i) {
        std::string item = at(path, ".entries", i);
        diff.value(item + ".note", expected.entries[i].note, actual.entries[i].note);
        diff.text(item + ".label", expected.entries[i].label, actual.entries[i].label);
    }
}

void compareLooperControl(Differences& diff, const std::string& path, const LooperControl& expected,
                          const LooperControl& actual) {
    SAME(isCC);
    SAME(channel);
    SAME(number);
    SAME(action);
}

void compareGlobals(Differences& diff, const std::string& path, const Config& expected,
                    const Config& actual) {
    SAME(configVersion);
    SAME(chordChannel);
    SAME(transposeChannel);
    SAME(strumDelayMs);
    SAME(noteDurationMs);
    SAME(expressiveSafetyGateMs);
    SAME(chordLatchMode);
    SAME(chordLatchCC);
    SAME(chordLatchChannel);
    SAME(chordPassthroughEnabled);
    SAME(chordPassthroughChannel);
    SAME(sustainPassthroughEnabled);
    SAME(sustainPassthroughChannels);
    SAME(rootDetectEnabled);
    SAME(rootDetectChannel);
    SAME(rootDetectOctave);
    SAME(rootDetectCCEnabled);
    SAME(rootDetectCC);
    SAME(rootDetectCCChannel);
    SAME(chordDebounceMs);
    SAME(chordExpandEnabled);
    SAME(chordExpandCC);
    SAME(chordExpandLiveUpdate);
    SAME(chordInputMinNote);
    SAME(chordInputMaxNote);
    SAME(chordInputOctaveShift);
    SAME_TEXT(chordInputDevice);
    SAME_TEXT(transposeInputDevice);
    SAME_TEXT(chordPTDevice);
    SAME_TEXT(rootDetectDevice);
    SAME(controllerCount);
    SAME(noteMapCount);
    SAME(looperEnabled);
    SAME(chordLoopMode);
    SAME(frippertronicsDecay);
    SAME(looperControlCount);
    SAME(looperDoubleTapCount);
    SAME_TEXT(looperInputDevice);
    SAME(looperInputChannel);
}

#undef SAME
#undef SAME_TEXT

}  // namespace

std::vector<std::string> configDifferences(const Config& expected, const Config& actual) {
    std::vector<std::string> out;
    Differences diff(out);
    compareGlobals(diff, "config", expected, actual);
    for (int i = 0; i < expected.controllerCount && i < actual.controllerCount; ++i) {
        compareController(diff, at("", "controllers", i), expected.controllers[i],
                          actual.controllers[i]);
    }
    for (int i = 0; i < expected.noteMapCount && i < actual.noteMapCount; ++i) {
        compareNoteMap(diff, at("", "noteMaps", i), expected.noteMaps[i], actual.noteMaps[i]);
    }
    for (int i = 0; i < expected.looperControlCount && i < actual.looperControlCount; ++i) {
        compareLooperControl(diff, at("", "looperControls", i), expected.looperControls[i],
                             actual.looperControls[i]);
    }
    for (int i = 0; i < expected.looperDoubleTapCount && i < actual.looperDoubleTapCount; ++i) {
        compareLooperControl(diff, at("", "looperDoubleTaps", i), expected.looperDoubleTaps[i],
                             actual.looperDoubleTaps[i]);
    }
    return out;
}

}  // namespace padchorus::testing

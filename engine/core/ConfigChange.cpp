#include "ConfigChange.h"

#include <cstring>

#include "CoreTypes.h"

namespace padchorus {

namespace {

template <size_t N>
bool sameText(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N) == 0;
}

// Entries past a list's count keep stale content and are never read, so only the counted
// ones are compared.
template <typename Item, typename Same>
bool sameList(const Item* a, const Item* b, int count, Same same) {
    for (int i = 0; i < count; ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

// The pad's name is a label for the editor.
bool samePad(const PadConfig& a, const PadConfig& b) {
    return a.note == b.note && a.action == b.action && a.position == b.position &&
           a.alternate == b.alternate && a.octave == b.octave &&
           a.octaveProbability == b.octaveProbability && a.minVelocity == b.minVelocity &&
           a.approachThreshold == b.approachThreshold;
}

bool sameConnection(const Connection& a, const Connection& b) {
    return a.inNote == b.inNote && a.outNote == b.outNote && a.minVelocity == b.minVelocity;
}

bool sameRoute(const CCRoute& a, const CCRoute& b) {
    return a.inChannel == b.inChannel && a.inCC == b.inCC && a.outCC == b.outCC &&
           a.toggle == b.toggle && a.outChannelMask == b.outChannelMask;
}

bool sameNoteToCC(const NoteToCCRule& a, const NoteToCCRule& b) {
    return a.inNote == b.inNote && a.outCC == b.outCC && a.outValue == b.outValue;
}

bool sameCCToNote(const CCToNoteRule& a, const CCToNoteRule& b) {
    return a.inCC == b.inCC && a.volumeCC == b.volumeCC && a.durationMs == b.durationMs;
}

bool sameLooperControl(const LooperControl& a, const LooperControl& b) {
    return a.isCC == b.isCC && a.channel == b.channel && a.number == b.number &&
           a.action == b.action;
}

bool sameRouting(const ControllerConfig& a, const ControllerConfig& b) {
    return a.inputChannel == b.inputChannel && a.outputChannel == b.outputChannel &&
           a.durationMode == b.durationMode && a.mappingMode == b.mappingMode &&
           a.actionCategory == b.actionCategory && a.enabled == b.enabled &&
           a.splitNote == b.splitNote && a.splitLowChord == b.splitLowChord &&
           a.repeatOctaves == b.repeatOctaves && a.zoneCC == b.zoneCC &&
           std::memcmp(a.zoneThresh, b.zoneThresh, sizeof(a.zoneThresh)) == 0 &&
           a.aftertouch == b.aftertouch && a.noteRangeMin == b.noteRangeMin &&
           a.noteRangeMax == b.noteRangeMax && a.passthroughEnabled == b.passthroughEnabled &&
           a.passthroughChannel == b.passthroughChannel && sameText(a.inputDevice, b.inputDevice) &&
           sameText(a.outputDevice, b.outputDevice) &&
           sameText(a.passthroughDevice, b.passthroughDevice);
}

// bassPedalDurationMs is kept for the editor only.
bool sameTimingAndControls(const ControllerConfig& a, const ControllerConfig& b) {
    return a.bassNoteDurationMs == b.bassNoteDurationMs &&
           a.bassPhraseTimeoutMs == b.bassPhraseTimeoutMs && a.ccNumber == b.ccNumber &&
           a.ccNoteDurationMs == b.ccNoteDurationMs && a.strumVolumeCC == b.strumVolumeCC;
}

bool sameLists(const ControllerConfig& a, const ControllerConfig& b) {
    if (a.connectionCount != b.connectionCount || a.padCount != b.padCount ||
        a.ccRouteCount != b.ccRouteCount || a.noteToCCRuleCount != b.noteToCCRuleCount ||
        a.ccToNoteRuleCount != b.ccToNoteRuleCount) {
        return false;
    }
    return sameList(a.connections, b.connections, clampedCount(a.connectionCount, kMaxConnections),
                    sameConnection) &&
           sameList(a.pads, b.pads, clampedCount(a.padCount, kMaxPads), samePad) &&
           sameList(a.ccRoutes, b.ccRoutes, clampedCount(a.ccRouteCount, kMaxCCRoutes),
                    sameRoute) &&
           sameList(a.noteToCCRules, b.noteToCCRules,
                    clampedCount(a.noteToCCRuleCount, kMaxNoteToCCRules), sameNoteToCC) &&
           sameList(a.ccToNoteRules, b.ccToNoteRules,
                    clampedCount(a.ccToNoteRuleCount, kMaxCCToNoteRules), sameCCToNote);
}

// The name and the note map names are labels for the editor.
bool sameController(const ControllerConfig& a, const ControllerConfig& b) {
    return sameRouting(a, b) && sameTimingAndControls(a, b) && sameLists(a, b);
}

bool sameChordInput(const Config& a, const Config& b) {
    return a.chordChannel == b.chordChannel && a.chordLatchMode == b.chordLatchMode &&
           sameText(a.chordInputDevice, b.chordInputDevice);
}

bool sameChordHandling(const Config& a, const Config& b) {
    return a.transposeChannel == b.transposeChannel && a.chordLatchCC == b.chordLatchCC &&
           a.chordLatchChannel == b.chordLatchChannel && a.chordDebounceMs == b.chordDebounceMs &&
           a.chordExpandEnabled == b.chordExpandEnabled && a.chordExpandCC == b.chordExpandCC &&
           a.chordExpandLiveUpdate == b.chordExpandLiveUpdate &&
           a.chordInputMinNote == b.chordInputMinNote &&
           a.chordInputMaxNote == b.chordInputMaxNote &&
           a.chordInputOctaveShift == b.chordInputOctaveShift &&
           sameText(a.transposeInputDevice, b.transposeInputDevice);
}

bool sameGlobalOutputs(const Config& a, const Config& b) {
    return a.strumDelayMs == b.strumDelayMs && a.noteDurationMs == b.noteDurationMs &&
           a.expressiveSafetyGateMs == b.expressiveSafetyGateMs &&
           a.chordPassthroughEnabled == b.chordPassthroughEnabled &&
           a.chordPassthroughChannel == b.chordPassthroughChannel &&
           a.sustainPassthroughEnabled == b.sustainPassthroughEnabled &&
           a.sustainPassthroughChannels == b.sustainPassthroughChannels &&
           a.rootDetectEnabled == b.rootDetectEnabled &&
           a.rootDetectChannel == b.rootDetectChannel && a.rootDetectOctave == b.rootDetectOctave &&
           a.rootDetectCCEnabled == b.rootDetectCCEnabled && a.rootDetectCC == b.rootDetectCC &&
           a.rootDetectCCChannel == b.rootDetectCCChannel &&
           sameText(a.chordPTDevice, b.chordPTDevice) &&
           sameText(a.rootDetectDevice, b.rootDetectDevice);
}

bool sameLooper(const Config& a, const Config& b) {
    return a.looperEnabled == b.looperEnabled && a.chordLoopMode == b.chordLoopMode &&
           a.frippertronicsDecay == b.frippertronicsDecay &&
           a.looperControlCount == b.looperControlCount &&
           a.looperDoubleTapCount == b.looperDoubleTapCount &&
           sameList(a.looperControls, b.looperControls,
                    clampedCount(a.looperControlCount, kMaxLooperControls), sameLooperControl) &&
           sameList(a.looperDoubleTaps, b.looperDoubleTaps,
                    clampedCount(a.looperDoubleTapCount, kMaxLooperDoubleTaps),
                    sameLooperControl) &&
           sameText(a.looperInputDevice, b.looperInputDevice) &&
           a.looperInputChannel == b.looperInputChannel;
}

bool sameControllers(const Config& a, const Config& b) {
    if (a.controllerCount != b.controllerCount) return false;
    return sameList(a.controllers, b.controllers, controllerCount(a), sameController);
}

}  // namespace

// configVersion and the note maps are not read by the engine.
ConfigChange compareConfigurations(const Config& before, const Config& after) {
    ConfigChange change;
    change.movesChordInput = !sameChordInput(before, after);
    change.changesPlaying = change.movesChordInput || !sameChordHandling(before, after) ||
                            !sameGlobalOutputs(before, after) || !sameLooper(before, after) ||
                            !sameControllers(before, after);
    return change;
}

}  // namespace padchorus

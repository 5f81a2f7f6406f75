#include "FeaturePerformance.h"

#include <algorithm>

namespace padchorus::test {

namespace {

constexpr uint8_t kChordChannel = 1;
constexpr uint8_t kSplitChannel = 2;
constexpr const char* kSecondChordDevice = "Keys B";
constexpr uint8_t kTransposeChannel = 4;
constexpr uint8_t kChordTypeCCChannel = 5;
constexpr uint8_t kChordTypeCC = 21;
constexpr uint8_t kPadChannel = 10;
constexpr uint8_t kRemapChannel = 11;
constexpr uint8_t kStrumChannel = 12;
constexpr uint8_t kChordTypePadChannel = 13;
constexpr uint8_t kRouterChannel = 14;
constexpr uint8_t kConverterChannel = 15;
constexpr uint8_t kLooperChannel = 16;

constexpr uint8_t kLatchPedalCC = 64;
constexpr uint8_t kZoneCC = 20;
constexpr uint8_t kStrumVolumeCC = 7;
constexpr uint8_t kRoutedCC = 7;
constexpr uint8_t kConvertedCC = 30;
constexpr uint8_t kConversionVolumeCC = 31;
constexpr uint8_t kConvertedNote = 50;
constexpr uint8_t kFirstChordTypePad = 60;
constexpr uint8_t kFirstLooperCC = 80;
constexpr int kLooperActions = 7;
// Time after the last note may end before the performance's ending starts.
constexpr uint32_t kEndingGapMs = 1000;

constexpr LooperAction kLooperActionList[kLooperActions] = {LooperAction::RECORD_TOGGLE,
                                                            LooperAction::STOP,
                                                            LooperAction::CLEAR,
                                                            LooperAction::UNDO,
                                                            LooperAction::TRANSPOSE_TOGGLE,
                                                            LooperAction::PANIC,
                                                            LooperAction::FRIPPERTRONICS_TOGGLE};

}  // namespace

Performance FeaturePerformance::make(uint32_t seed, uint32_t lengthMs) {
    FeaturePerformance feature(seed);
    Performance performance;
    feature.configure(performance.config);
    feature.perform(performance.config, lengthMs);
    performance.events = feature.random_.events();
    performance.actions = feature.actions_;
    performance.endingAt =
        std::max(lengthMs, feature.random_.quietTime(performance.config)) + kEndingGapMs;
    performance.randomSeed = seed;
    return performance;
}

void FeaturePerformance::configure(Config& config) {
    random_.baseConfiguration(config);
    configureChordInput(config);
    configureControllers(config);
    configureLooper(config);
}

void FeaturePerformance::configureChordInput(Config& config) {
    RandomPerformance& r = random_;
    config.chordChannel = kChordChannel;
    config.chordLatchMode = static_cast<uint8_t>(r.between(0, 3));
    config.chordDebounceMs = static_cast<uint16_t>(r.chance(40) ? r.between(5, 60) : 0);
    config.transposeChannel = r.chance(70) ? kTransposeChannel : 0;
    config.chordPassthroughEnabled = r.chance(70);
    config.chordPassthroughChannel = kPassthroughChannel;
    config.rootDetectEnabled = r.chance(60);
    config.rootDetectChannel = kRootChannel;
    config.rootDetectCCEnabled = r.chance(30);
    config.chordExpandEnabled = r.chance(60);
    config.chordExpandCC = kChordTypeCC;
    config.chordExpandLiveUpdate = r.chance(60);
    // Empty accepts every port, so a second keyboard on the chord channel plays chords too.
    if (r.chance(50)) config.chordInputDevice[0] = '\0';
}

void FeaturePerformance::configureControllers(Config& config) {
    RandomPerformance& r = random_;
    ControllerConfig* pads = r.addPadController(config, kPadChannel);
    if (pads && r.chance(60)) r.addBassPad(*pads);
    if (pads && r.chance(10)) addPad(*pads, "Panic", 47, PadAction::PANIC, 0, 0);
    if (pads && r.chance(40)) pads->zoneCC = kZoneCC;
    if (r.chance(50)) r.addRemapController(config, kRemapChannel);
    r.addSplitKeyboard(config, kSplitChannel, kSplitNote);
    if (ControllerConfig* strum = r.addCcStrumController(config, kStrumChannel)) {
        strum->strumVolumeCC = r.chance(50) ? kStrumVolumeCC : 0;
    }
    if (r.chance(60)) {
        ControllerConfig* mirror =
            addController(config, "Mirror", kPadChannel, kMirrorChannel, DurationMode::PASSTHROUGH,
                          MappingMode::DRUM_MAP, 0);
        mirror->actionCategory = ActionCategory::CHORD_MIRROR;
        mirror->noteRangeMin = static_cast<uint8_t>(r.between(36, 60));
        mirror->noteRangeMax = static_cast<uint8_t>(mirror->noteRangeMin + r.between(11, 36));
    }
    ControllerConfig* types = addController(config, "Types", kChordTypePadChannel, 1,
                                            DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    types->actionCategory = ActionCategory::CHORD_CTRL;
    for (uint8_t i = 0; i < 6; ++i) {
        const auto action =
            static_cast<PadAction>(r.between(static_cast<int>(PadAction::CHORD_BYPASS),
                                             static_cast<int>(PadAction::CHORD_ITER4_DOWN)));
        addPad(*types, "Type", static_cast<uint8_t>(kFirstChordTypePad + i), action, 0, 0);
    }
    ControllerConfig* router = addController(config, "Router", kRouterChannel, 1,
                                             DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    router->actionCategory = ActionCategory::CC_ROUTER;
    router->ccRouteCount = 1;
    router->ccRoutes[0] = CCRoute{kRouterChannel, kRoutedCC, 10, r.chance(50), 0x0003};
    ControllerConfig* converter =
        addController(config, "Converter", kConverterChannel, static_cast<uint8_t>(r.between(2, 3)),
                      DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    if (!converter) return;
    converter->actionCategory = ActionCategory::NOTE_CC_CONVERT;
    converter->ccToNoteRuleCount = 1;
    converter->ccToNoteRules[0] =
        CCToNoteRule{kConvertedCC, static_cast<uint8_t>(r.chance(50) ? kConversionVolumeCC : 0),
                     static_cast<uint16_t>(r.between(20, 400))};
    converter->noteToCCRuleCount = 1;
    converter->noteToCCRules[0] = NoteToCCRule{kConvertedNote, 40, 255};
}

void FeaturePerformance::configureLooper(Config& config) {
    RandomPerformance& r = random_;
    config.looperEnabled = true;
    config.chordLoopMode = static_cast<ChordLoopMode>(r.between(0, 2));
    config.frippertronicsDecay = static_cast<uint8_t>(r.chance(30) ? r.between(40, 95) : 0);
    config.looperControlCount = kLooperActions;
    config.looperDoubleTapCount = 0;
    for (int i = 0; i < kLooperActions; ++i) {
        const bool isCC = r.chance(30);
        const auto number = static_cast<uint8_t>(isCC ? kFirstLooperCC + i : i);
        config.looperControls[i] =
            LooperControl{isCC, kLooperChannel, number, kLooperActionList[i]};
        if (r.chance(40) && config.looperDoubleTapCount < kMaxLooperDoubleTaps) {
            config.looperDoubleTaps[config.looperDoubleTapCount++] = LooperControl{
                isCC, kLooperChannel, number, kLooperActionList[r.between(0, kLooperActions - 1)]};
        }
    }
}

void FeaturePerformance::perform(const Config& config, uint32_t lengthMs) {
    RandomPerformance& r = random_;
    r.chordTrack(config, lengthMs);
    secondChordSource(lengthMs);
    r.hits(config, kPadChannel, lengthMs);
    r.hits(config, kSplitChannel, lengthMs);
    r.hits(config, kRemapChannel, lengthMs);
    r.hits(config, kChordTypePadChannel, lengthMs);
    r.sweeps(config, kStrumChannel, lengthMs);
    latchPedal(lengthMs);
    transposeKeys(lengthMs);
    chordTypes(config, lengthMs);
    controlChanges(lengthMs);
    looperPresses(lengthMs);
    padTestsAndPanics(config, lengthMs);
}

// Down and up alternate, so that a toggle latch flips once per press.
void FeaturePerformance::latchPedal(uint32_t lengthMs) {
    RandomPerformance& r = random_;
    uint32_t time = r.beatMs();
    while (time < lengthMs) {
        const uint32_t held = static_cast<uint32_t>(r.between(0, 6)) * r.beatMs() / 2;
        r.add(time, PerformanceEvent::ControlChange, kChordChannel, kLatchPedalCC, 127);
        r.add(time + held + 1, PerformanceEvent::ControlChange, kChordChannel, kLatchPedalCC, 0);
        time += held + 2 + static_cast<uint32_t>(r.between(1, 16)) * r.beatMs();
    }
}

// Keys of the chord track's range held on the split keyboard's chord half and on a second
// keyboard on the chord channel, often on a pitch the chord track holds at the same time.
void FeaturePerformance::secondChordSource(uint32_t lengthMs) {
    random_.heldChordKeys(kSplitChannel, nullptr, 48, kSplitNote - 1, lengthMs / 2);
    random_.heldChordKeys(kChordChannel, kSecondChordDevice, 48, 63, lengthMs / 2);
}

void FeaturePerformance::transposeKeys(uint32_t lengthMs) {
    RandomPerformance& r = random_;
    uint32_t freeAt[128] = {};
    const int count = static_cast<int>(lengthMs / r.beatMs() / 4);
    for (int i = 0; i < count; ++i) {
        const uint32_t time = r.gridTime(lengthMs);
        const auto key = static_cast<uint8_t>(r.between(40, 80));
        if (time < freeAt[key]) continue;
        const uint32_t hold = static_cast<uint32_t>(r.between(0, 600));
        r.add(time, PerformanceEvent::NoteOn, kTransposeChannel, key,
              static_cast<uint8_t>(r.between(1, 127)));
        r.add(time + hold, PerformanceEvent::NoteOff, kTransposeChannel, key, 0);
        freeAt[key] = time + hold + 1;
    }
}

void FeaturePerformance::chordTypes(const Config&, uint32_t lengthMs) {
    RandomPerformance& r = random_;
    const int count = static_cast<int>(lengthMs / r.beatMs() / 4);
    for (int i = 0; i < count; ++i) {
        r.add(r.gridTime(lengthMs), PerformanceEvent::ControlChange, kChordTypeCCChannel,
              kChordTypeCC, static_cast<uint8_t>(r.between(0, 127)));
    }
}

void FeaturePerformance::controlChanges(uint32_t lengthMs) {
    RandomPerformance& r = random_;
    const int count = static_cast<int>(lengthMs / r.beatMs() / 2);
    for (int i = 0; i < count; ++i) {
        const uint32_t time = r.gridTime(lengthMs);
        const auto value = static_cast<uint8_t>(r.between(0, 127));
        switch (r.between(0, 5)) {
            case 0:
                r.add(time, PerformanceEvent::ControlChange, kPadChannel, kZoneCC, value);
                break;
            case 1:
                r.add(time, PerformanceEvent::ControlChange, kStrumChannel, kStrumVolumeCC, value);
                break;
            case 2:
                r.add(time, PerformanceEvent::ControlChange, kRouterChannel, kRoutedCC, value);
                break;
            case 3:
                r.add(time, PerformanceEvent::ControlChange, kConverterChannel, kConvertedCC,
                      value);
                break;
            case 4:
                r.add(time, PerformanceEvent::ControlChange, kConverterChannel, kConversionVolumeCC,
                      value);
                break;
            default:
                r.add(time, PerformanceEvent::NoteOn, kConverterChannel, kConvertedNote,
                      static_cast<uint8_t>(value | 1));
                r.add(time + 30, PerformanceEvent::NoteOff, kConverterChannel, kConvertedNote, 0);
                break;
        }
    }
}

// Presses of every looper control, some of them tapped twice in quick succession.
void FeaturePerformance::looperPresses(uint32_t lengthMs) {
    RandomPerformance& r = random_;
    const int count = static_cast<int>(lengthMs / r.beatMs() / 6) + 1;
    for (int i = 0; i < count; ++i) {
        const uint32_t time = r.gridTime(lengthMs);
        const int action = r.chance(50) ? 0 : r.between(0, kLooperActions - 1);
        const bool isCC = r.chance(30);
        const auto number = static_cast<uint8_t>(isCC ? kFirstLooperCC + action : action);
        const LooperControl control{isCC, kLooperChannel, number, kLooperActionList[action]};
        press(time, control);
        if (r.chance(25)) press(time + static_cast<uint32_t>(r.between(60, 400)), control);
    }
}

// A control not configured as pressed is simply ignored, so both kinds are sent.
void FeaturePerformance::press(uint32_t time, const LooperControl& control) {
    for (int kind = 0; kind < 2; ++kind) {
        const uint8_t number =
            kind == 0 ? control.number % kFirstLooperCC
                      : static_cast<uint8_t>(kFirstLooperCC + control.number % kFirstLooperCC);
        if (kind == 0) {
            random_.add(time, PerformanceEvent::NoteOn, kLooperChannel, number, 100);
            random_.add(time + 40, PerformanceEvent::NoteOff, kLooperChannel, number, 0);
        } else {
            random_.add(time, PerformanceEvent::ControlChange, kLooperChannel, number, 127);
            random_.add(time + 40, PerformanceEvent::ControlChange, kLooperChannel, number, 0);
        }
    }
}

void FeaturePerformance::padTestsAndPanics(const Config& config, uint32_t lengthMs) {
    RandomPerformance& r = random_;
    const int tests = r.between(0, 4);
    for (int i = 0; i < tests; ++i) {
        const int controller = r.between(0, config.controllerCount - 1);
        const int pads = std::max(1, static_cast<int>(config.controllers[controller].padCount));
        actions_.push_back(PerformanceAction{r.gridTime(lengthMs), PerformanceAction::PadTest,
                                             static_cast<uint8_t>(controller),
                                             static_cast<uint8_t>(r.between(0, pads - 1))});
    }
    if (r.chance(30)) actions_.push_back({r.gridTime(lengthMs), PerformanceAction::Panic});
    configurationSaves(lengthMs);
    std::stable_sort(
        actions_.begin(), actions_.end(),
        [](const PerformanceAction& a, const PerformanceAction& b) { return a.time < b.time; });
}

// Saves while the music plays: now and then one, sometimes a burst of twenty a second, each
// of the same document or of one that plays differently.
void FeaturePerformance::configurationSaves(uint32_t lengthMs) {
    RandomPerformance& r = random_;
    auto save = [&](uint32_t time) {
        PerformanceAction action{time, PerformanceAction::Save};
        action.saveChange = static_cast<uint8_t>(r.between(0, PerformanceAction::kSaveChanges - 1));
        action.saveValue = static_cast<uint8_t>(r.between(0, 255));
        actions_.push_back(action);
    };
    const int single = r.between(0, static_cast<int>(lengthMs / 3000));
    for (int i = 0; i < single; ++i) save(r.gridTime(lengthMs));
    if (!r.chance(25)) return;
    const uint32_t start = r.gridTime(lengthMs);
    for (uint32_t time = start; time < start + 1000 && time < lengthMs; time += 50) save(time);
}

}  // namespace padchorus::test

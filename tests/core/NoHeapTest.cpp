#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "CountingMidi.h"
#include "EngineState.h"

namespace padchorus {
namespace {

void addEveryPadAction(ControllerConfig& controller, uint8_t firstNote) {
    for (int action = 0; action <= static_cast<int>(PadAction::CHORD_ITER4_DOWN); ++action) {
        if (action == static_cast<int>(PadAction::PANIC)) continue;  // keeps the stream busy
        PadConfig* pad =
            addPad(controller, "pad", uint8_t(firstNote + action % 32),
                   static_cast<PadAction>(action), uint8_t(1 + action % 7), uint8_t(action % 10));
        if (!pad) return;
        pad->octave = static_cast<OctaveShift>(action % 5 - 2);
        pad->octaveProbability = uint8_t(action * 7 % 101);
        pad->approachThreshold = uint8_t(action % 3 == 0 ? 64 : 0);
    }
}

// One controller of every kind, the looper, latch, debounce, expansion and root detection on.
void buildBusyConfiguration(Config& config) {
    config.resetToDefaults();
    config.chordDebounceMs = 5;
    config.chordLatchMode = 2;
    config.chordPassthroughEnabled = true;
    config.sustainPassthroughEnabled = true;
    config.sustainPassthroughChannels = 0x00FF;
    config.rootDetectEnabled = true;
    config.rootDetectCCEnabled = true;
    config.rootDetectCC = 20;
    config.chordExpandEnabled = true;
    config.chordExpandLiveUpdate = true;
    config.transposeChannel = 16;
    config.looperEnabled = true;
    config.chordLoopMode = ChordLoopMode::BOTH;
    config.frippertronicsDecay = 80;
    config.looperControls[0] = LooperControl{true, 15, 80, LooperAction::RECORD_TOGGLE};
    config.looperControls[1] = LooperControl{true, 15, 81, LooperAction::UNDO};
    config.looperControls[2] = LooperControl{false, 15, 60, LooperAction::TRANSPOSE_TOGGLE};
    config.looperControlCount = 3;
    config.looperDoubleTaps[0] = LooperControl{true, 15, 80, LooperAction::STOP};
    config.looperDoubleTapCount = 1;

    ControllerConfig* bass =
        addController(config, "Bass", 11, 4, DurationMode::GATE, MappingMode::DRUM_MAP, 0);
    addEveryPadAction(*bass, 30);
    ControllerConfig* drums =
        addController(config, "Zones", 12, 5, DurationMode::EXPRESSIVE, MappingMode::DRUM_MAP, 4);
    drums->passthroughEnabled = true;
    addEveryPadAction(*drums, 40);
    for (int n = 0; n < 128; ++n) drums->connections[n] = Connection{uint8_t(n), uint8_t(n), 0};
    drums->connectionCount = 128;

    ControllerConfig* remap = addController(config, "Remap", 13, 6, DurationMode::PASSTHROUGH,
                                            MappingMode::KEYBOARD_MAP, 0);
    remap->actionCategory = ActionCategory::NOTE_REMAP;
    for (int n = 0; n < 12; ++n) remap->connections[n] = Connection{uint8_t(n), uint8_t(60 + n), 0};
    remap->connectionCount = 12;

    ControllerConfig* strum =
        addController(config, "Strum", 14, 7, DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    strum->actionCategory = ActionCategory::CC_STRUM;
    strum->strumVolumeCC = 7;

    ControllerConfig* router =
        addController(config, "Router", 14, 8, DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    router->actionCategory = ActionCategory::CC_ROUTER;
    router->ccRoutes[0] = CCRoute{14, 74, 75, true, 0xFFFF};
    router->ccRoutes[1] = CCRoute{0, 11, 12, false, 0x0005};
    router->ccRouteCount = 2;

    ControllerConfig* convert = addController(config, "Convert", 12, 9, DurationMode::PASSTHROUGH,
                                              MappingMode::DRUM_MAP, 0);
    convert->actionCategory = ActionCategory::NOTE_CC_CONVERT;
    convert->noteToCCRules[0] = NoteToCCRule{50, config.chordExpandCC, 255};
    convert->noteToCCRules[1] = NoteToCCRule{51, 30, 100};
    convert->noteToCCRuleCount = 2;
    convert->ccToNoteRules[0] = CCToNoteRule{21, 22, 120};
    convert->ccToNoteRuleCount = 1;

    ControllerConfig* types =
        addController(config, "Types", 12, 10, DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    types->actionCategory = ActionCategory::CHORD_CTRL;
    addEveryPadAction(*types, 40);

    ControllerConfig* mirror =
        addController(config, "Mirror", 0, 11, DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
    mirror->actionCategory = ActionCategory::CHORD_MIRROR;
    mirror->noteRangeMin = 48;
    mirror->noteRangeMax = 71;
}

// A small deterministic generator, independent of rand(), which the pads draw from.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void playOneEvent(EngineState& engine, uint32_t& seed) {
    const uint32_t r = nextRandom(seed);
    const uint8_t note = uint8_t(24 + r % 80);
    const uint8_t velocity = uint8_t(1 + (r >> 8) % 127);
    const uint8_t value = uint8_t((r >> 16) % 128);
    switch (r % 12) {
        case 0:
        case 1:
            engine.core.handleNoteOn(1, note, velocity, nullptr);
            break;
        case 2:
            engine.core.handleNoteOff(1, note, 0, nullptr);
            break;
        case 3:
        case 4:
            engine.core.handleNoteOn(uint8_t(11 + r % 4), uint8_t(30 + r % 60), velocity, nullptr);
            break;
        case 5:
            engine.core.handleNoteOff(uint8_t(11 + r % 4), uint8_t(30 + r % 60), 0, nullptr);
            break;
        case 6: {
            static const uint8_t numbers[] = {1, 4, 7, 11, 21, 22, 64, 69, 74, 80, 81};
            engine.core.handleControlChange(uint8_t(1 + r % 16), numbers[(r >> 4) % 11], value,
                                            nullptr);
            break;
        }
        case 7:
            engine.core.handleControlChange(14, 1, value, nullptr);
            break;
        case 8:
            engine.core.handleChannelPressure(uint8_t(11 + r % 4), value, nullptr);
            break;
        case 9:
            engine.core.handleNoteOn(uint8_t(15 + r % 2), note, velocity, nullptr);
            engine.core.handleNoteOff(uint8_t(15 + r % 2), note, 0, nullptr);
            break;
        case 10:
            engine.core.triggerPad(int(r % 10), int((r >> 4) % 40), velocity);
            break;
        default:
            engine.core.handleControlChange(12, 4, value, nullptr);
            break;
    }
}

TEST(NoHeap, NoCorePathAllocates) {
    static EngineState engine;  // large; kept off the test thread's stack
    CountingMidi midi;
    buildBusyConfiguration(engine.config);
    engine.core.seedRandom(7);
    uint32_t seed = 12345;

    {
        test::CountedAllocations counted;
        engine.applyConfiguration(midi);
        for (int step = 0; step < 200000; ++step) {
            if (step % 3 == 0) playOneEvent(engine, seed);
            if (step % 50000 == 49999) engine.core.panic();
            ++midi.now;
            engine.tick();
        }
        engine.stopAll();
    }

    EXPECT_EQ(test::countedAllocations(), 0);
    EXPECT_GT(midi.sends, 1000) << "the stream must actually exercise the engine";
}

}  // namespace
}  // namespace padchorus

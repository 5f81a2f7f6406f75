#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "ConfigCompare.h"
#include "config/ConfigJson.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::IsEmpty;

// Builds random models that the format can carry: enumeration codes inside their
// enumerations (never BASS_APPROACH, which the reader converts), 32-bit values within the
// signed range, printable texts up to each buffer's size.
class RandomConfig {
public:
    explicit RandomConfig(uint32_t seed) : random_(seed) {}

    void fill(Config& config) {
        config = Config();
        fillGlobals(config);
        config.controllerCount = number(0, kMaxControllers);
        for (int i = 0; i < config.controllerCount; ++i) fillController(config.controllers[i]);
        config.noteMapCount = static_cast<uint8_t>(number(0, 4));
        for (int i = 0; i < config.noteMapCount; ++i) fillNoteMap(config.noteMaps[i]);
        config.looperControlCount = static_cast<uint8_t>(number(0, kMaxLooperControls));
        for (LooperControl& control : config.looperControls) fillLooperControl(control);
        config.looperDoubleTapCount = static_cast<uint8_t>(number(0, kMaxLooperDoubleTaps));
        for (LooperControl& control : config.looperDoubleTaps) fillLooperControl(control);
    }

private:
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    uint8_t byte() { return static_cast<uint8_t>(number(0, 255)); }
    uint16_t word() { return static_cast<uint16_t>(number(0, 65535)); }
    bool flag() { return number(0, 1) == 1; }

    template <typename Enum>
    Enum pick() {
        const auto& table = EnumNames<Enum>::table;
        return table[number(0, static_cast<int>(std::size(table)) - 1)].code;
    }

    template <size_t N>
    void text(char (&buffer)[N]) {
        std::string value(static_cast<size_t>(number(0, static_cast<int>(N) - 1)), ' ');
        for (char& c : value) c = static_cast<char>(number(32, 126));
        setText(buffer, value.c_str());
    }

    void fillGlobals(Config& c) {
        c.configVersion = byte();
        c.chordChannel = byte();
        c.transposeChannel = byte();
        c.strumDelayMs = static_cast<uint32_t>(number(0, 2147483647));
        c.noteDurationMs = static_cast<uint32_t>(number(0, 100000));
        c.expressiveSafetyGateMs = static_cast<uint32_t>(number(0, 2147483647));
        c.chordLatchMode = byte();
        c.chordLatchCC = byte();
        c.chordLatchChannel = byte();
        c.chordPassthroughEnabled = flag();
        c.chordPassthroughChannel = byte();
        c.sustainPassthroughEnabled = flag();
        c.sustainPassthroughChannels = word();
        c.rootDetectEnabled = flag();
        c.rootDetectChannel = byte();
        c.rootDetectOctave = static_cast<int8_t>(number(-128, 127));
        c.rootDetectCCEnabled = flag();
        c.rootDetectCC = byte();
        c.rootDetectCCChannel = byte();
        c.chordDebounceMs = word();
        c.chordExpandEnabled = flag();
        c.chordExpandCC = byte();
        c.chordExpandLiveUpdate = flag();
        c.chordInputMinNote = byte();
        c.chordInputMaxNote = byte();
        c.chordInputOctaveShift = static_cast<int8_t>(number(-128, 127));
        text(c.chordInputDevice);
        text(c.transposeInputDevice);
        text(c.chordPTDevice);
        text(c.rootDetectDevice);
        c.looperEnabled = flag();
        c.chordLoopMode = pick<ChordLoopMode>();
        c.frippertronicsDecay = byte();
        text(c.looperInputDevice);
        c.looperInputChannel = byte();
    }

    void fillController(ControllerConfig& k) {
        text(k.name);
        k.inputChannel = byte();
        k.outputChannel = byte();
        k.durationMode = pick<DurationMode>();
        k.mappingMode = pick<MappingMode>();
        k.actionCategory = pick<ActionCategory>();
        k.enabled = flag();
        k.splitNote = byte();
        k.splitLowChord = flag();
        k.repeatOctaves = flag();
        k.zoneCC = byte();
        for (uint8_t& threshold : k.zoneThresh) threshold = byte();
        k.aftertouch = pick<AftertouchMode>();
        text(k.inputMapName);
        text(k.outputMapName);
        k.connectionCount = static_cast<uint8_t>(number(0, 12));
        for (Connection& c : k.connections) c = Connection{byte(), byte(), byte()};
        k.padCount = number(0, 12);
        for (PadConfig& pad : k.pads) fillPad(pad);
        k.noteRangeMin = byte();
        k.noteRangeMax = byte();
        k.bassPhraseTimeoutMs = word();
        k.ccNumber = byte();
        k.ccNoteDurationMs = word();
        k.ccRouteCount = k.actionCategory == ActionCategory::CC_ROUTER ? number(0, 8) : 0;
        for (CCRoute& r : k.ccRoutes) r = CCRoute{byte(), byte(), byte(), flag(), word()};
        bool converter = k.actionCategory == ActionCategory::NOTE_CC_CONVERT;
        k.noteToCCRuleCount = converter ? number(0, 48) : 0;
        for (NoteToCCRule& r : k.noteToCCRules) r = NoteToCCRule{byte(), byte(), byte()};
        k.ccToNoteRuleCount = converter ? number(0, 8) : 0;
        for (CCToNoteRule& r : k.ccToNoteRules) r = CCToNoteRule{byte(), byte(), word()};
        k.strumVolumeCC = byte();
        k.passthroughEnabled = flag();
        k.passthroughChannel = byte();
        text(k.inputDevice);
        text(k.outputDevice);
        text(k.passthroughDevice);
        k.bassNoteDurationMs = word();
        k.bassPedalDurationMs = word();
    }

    void fillPad(PadConfig& pad) {
        text(pad.name);
        pad.note = byte();
        do {
            pad.action = pick<PadAction>();
        } while (pad.action == PadAction::BASS_APPROACH);
        pad.position = byte();
        pad.alternate = byte();
        pad.octave = pick<OctaveShift>();
        pad.octaveProbability = byte();
        pad.minVelocity = byte();
        pad.approachThreshold = byte();
    }

    void fillNoteMap(NoteMap& map) {
        text(map.name);
        map.role = pick<NoteMapRole>();
        map.entryCount = static_cast<uint8_t>(number(0, 16));
        for (NoteMapEntry& entry : map.entries) {
            entry.note = byte();
            text(entry.label);
        }
    }

    void fillLooperControl(LooperControl& control) {
        control = LooperControl{flag(), byte(), byte(), pick<LooperAction>()};
    }

    std::mt19937 random_;
};

// The document carries one pair of bass lengths, taken by every controller with a bass pad;
// the others read their (unwritten) lengths as 500 and 5000.
void expectBassLengthsAsRead(Config& config) {
    const ControllerConfig* firstBass = nullptr;
    for (int i = 0; i < config.controllerCount && firstBass == nullptr; ++i) {
        if (hasBassPad(config.controllers[i])) firstBass = &config.controllers[i];
    }
    uint16_t noteMs = firstBass ? firstBass->bassNoteDurationMs : 500;
    uint16_t pedalMs = firstBass ? firstBass->bassPedalDurationMs : 5000;
    for (int i = 0; i < config.controllerCount; ++i) {
        ControllerConfig& k = config.controllers[i];
        bool bass = hasBassPad(k);
        k.bassNoteDurationMs = bass ? noteMs : 500;
        k.bassPedalDurationMs = bass ? pedalMs : 5000;
    }
}

TEST(ConfigJsonRoundTrip, RandomModelsReadBackIdentical) {
    auto original = std::make_unique<Config>();
    auto reread = std::make_unique<Config>();
    RandomConfig random(20261212);
    for (int round = 0; round < 100; ++round) {
        random.fill(*original);
        const std::string text = writeConfigJson(*original);
        // Read over a different model: nothing of it may leak into the result.
        reread->resetToDefaults();
        ASSERT_TRUE(readConfigJson(*reread, text.c_str()));
        expectBassLengthsAsRead(*original);
        ASSERT_THAT(configDifferences(*original, *reread), IsEmpty()) << "round " << round;
    }
}

}  // namespace
}  // namespace padchorus

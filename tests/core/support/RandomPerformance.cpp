#include "RandomPerformance.h"

#include <algorithm>

namespace padchorus::test {

namespace {

constexpr PadAction kChordToneActions[] = {
    PadAction::POSITION, PadAction::PLAY_ALL, PadAction::UPSTROKE_ALL, PadAction::DOWNSTROKE_ALL,
    PadAction::UP,       PadAction::DOWN,     PadAction::RANDOM,       PadAction::VELOCITY_STRUM};

constexpr PadAction kBassActions[] = {PadAction::BASS_ROOT,
                                      PadAction::BASS_ROOT_FIFTH,
                                      PadAction::BASS_WALKING_DIATONIC,
                                      PadAction::BASS_WALKING_CHROMATIC,
                                      PadAction::BASS_PEDAL,
                                      PadAction::BASS_VELOCITY_POSITION,
                                      PadAction::BASS_WALKING_THIRDS_DIATONIC,
                                      PadAction::BASS_WALKING_THIRDS_CHROMATIC,
                                      PadAction::BASS_WALKING_PHRASE_DIATONIC,
                                      PadAction::BASS_WALKING_PHRASE_CHROMATIC};

constexpr DurationMode kModes[] = {DurationMode::PASSTHROUGH, DurationMode::GATE,
                                   DurationMode::EXPRESSIVE};

// Two synth channels and a second port, so that controllers often share a channel (and so
// pitches) and sometimes use the same channel number on another port.
constexpr uint8_t kOutputChannels[] = {2, 3};
constexpr const char* kOutputDevices[] = {"PadChorus", "PadChorus", "Synth B"};

constexpr uint8_t kFirstPadNote = 36;
constexpr uint8_t kLatchCC = 64;

template <typename T, size_t N>
T pick(RandomPerformance& performance, const T (&values)[N]) {
    return values[performance.between(0, static_cast<int>(N) - 1)];
}

uint32_t longestPadNote(const Config& config) {
    uint32_t longest = std::max(config.noteDurationMs, 7 * config.strumDelayMs);
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        longest = std::max<uint32_t>(longest, controller.bassNoteDurationMs);
        longest = std::max<uint32_t>(longest, controller.bassPhraseTimeoutMs);
        longest = std::max<uint32_t>(longest, controller.ccNoteDurationMs);
    }
    return longest;
}

bool listensOn(const ControllerConfig& controller, uint8_t channel) {
    return controller.enabled && controller.inputChannel == channel;
}

}  // namespace

RandomPerformance::RandomPerformance(uint32_t seed) : random_(seed) {}

int RandomPerformance::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

void RandomPerformance::baseConfiguration(Config& config) {
    config.resetToDefaults();
    config.controllerCount = 0;
    config.strumDelayMs = static_cast<uint32_t>(between(0, 4) * 15);
    config.noteDurationMs = static_cast<uint32_t>(between(20, 400));
    config.expressiveSafetyGateMs = static_cast<uint32_t>(between(100, 3000));
    config.chordLatchMode = static_cast<uint8_t>(chance(30) ? 1 : 0);
    config.chordLatchCC = kLatchCC;
    beatMs_ = static_cast<uint32_t>(between(90, 250));
}

uint8_t RandomPerformance::randomOutputChannel() {
    return pick(*this, kOutputChannels);
}

const char* RandomPerformance::randomOutputDevice() {
    return pick(*this, kOutputDevices);
}

ControllerConfig* RandomPerformance::addPadController(Config& config, uint8_t inputChannel) {
    ControllerConfig* controller =
        addController(config, "Pads", inputChannel, randomOutputChannel(), pick(*this, kModes),
                      MappingMode::DRUM_MAP, 0);
    if (!controller) return nullptr;
    setText(controller->outputDevice, kDeviceNameSize, randomOutputDevice());
    controller->padCount = 0;
    addPads(*controller);
    return controller;
}

void RandomPerformance::addPads(ControllerConfig& controller) {
    const int count = between(3, 6);
    for (int i = 0; i < count; ++i) {
        PadConfig* pad = addPad(controller, "Pad", static_cast<uint8_t>(kFirstPadNote + i),
                                pick(*this, kChordToneActions), static_cast<uint8_t>(between(0, 5)),
                                static_cast<uint8_t>(between(0, 9)));
        if (!pad) return;
        pad->minVelocity = 0;
        pad->octave = static_cast<OctaveShift>(between(-1, 1));
        pad->octaveProbability = static_cast<uint8_t>(chance(25) ? between(1, 100) : 0);
        pad->approachThreshold = static_cast<uint8_t>(chance(25) ? between(1, 90) : 0);
    }
}

void RandomPerformance::addBassPad(ControllerConfig& controller) {
    PadConfig* pad = addPad(controller, "Bass", static_cast<uint8_t>(kFirstPadNote + 10),
                            pick(*this, kBassActions), 1, 1);
    if (!pad) return;
    pad->minVelocity = 0;
    pad->octave = OctaveShift::DOWN_1;
    controller.bassNoteDurationMs = static_cast<uint16_t>(between(50, 600));
    controller.bassPhraseTimeoutMs = static_cast<uint16_t>(between(200, 900));
}

ControllerConfig* RandomPerformance::addRemapController(Config& config, uint8_t inputChannel) {
    ControllerConfig* controller =
        addController(config, "Remap", inputChannel, randomOutputChannel(), pick(*this, kModes),
                      MappingMode::DRUM_MAP, 0);
    if (!controller) return nullptr;
    controller->actionCategory = ActionCategory::NOTE_REMAP;
    setText(controller->outputDevice, kDeviceNameSize, randomOutputDevice());
    controller->padCount = 0;
    controller->connectionCount = 4;
    for (uint8_t i = 0; i < controller->connectionCount; ++i) {
        controller->connections[i] = Connection{static_cast<uint8_t>(kFirstPadNote + i),
                                                static_cast<uint8_t>(between(55, 72)), 0};
    }
    return controller;
}

ControllerConfig* RandomPerformance::addCcStrumController(Config& config, uint8_t inputChannel) {
    ControllerConfig* controller =
        addController(config, "Strum", inputChannel, randomOutputChannel(), DurationMode::GATE,
                      MappingMode::DRUM_MAP, 0);
    if (!controller) return nullptr;
    controller->actionCategory = ActionCategory::CC_STRUM;
    setText(controller->outputDevice, kDeviceNameSize, randomOutputDevice());
    controller->padCount = 0;
    controller->ccNumber = 1;
    controller->ccNoteDurationMs = static_cast<uint16_t>(between(30, 300));
    return controller;
}

ControllerConfig* RandomPerformance::addSplitKeyboard(Config& config, uint8_t inputChannel,
                                                      uint8_t splitNote) {
    ControllerConfig* keyboard =
        addController(config, "Split", inputChannel, randomOutputChannel(),
                      DurationMode::PASSTHROUGH, MappingMode::KEYBOARD_MAP, 0);
    if (!keyboard) return nullptr;
    setText(keyboard->outputDevice, kDeviceNameSize, randomOutputDevice());
    keyboard->padCount = 0;
    keyboard->splitNote = splitNote;
    keyboard->splitLowChord = true;
    addPad(*keyboard, "High", 72, PadAction::PLAY_ALL, 1, 1);
    addPad(*keyboard, "High", 76, PadAction::POSITION, static_cast<uint8_t>(between(1, 4)), 1);
    for (int i = 0; i < keyboard->padCount; ++i) keyboard->pads[i].minVelocity = 0;
    return keyboard;
}

uint32_t RandomPerformance::gridTime(uint32_t lengthMs) {
    const uint32_t beats = lengthMs / beatMs_;
    const uint32_t beat = static_cast<uint32_t>(between(0, static_cast<int>(beats))) * beatMs_;
    const int where = between(0, 9);
    if (where < 6) return beat;
    if (where < 9) return beat + beatMs_ / 2;
    return beat + static_cast<uint32_t>(between(0, static_cast<int>(beatMs_) - 1));
}

void RandomPerformance::add(uint32_t time, PerformanceEvent::Kind kind, uint8_t channel,
                            uint8_t data1, uint8_t data2, const char* device) {
    events_.push_back(PerformanceEvent{time, kind, channel, data1, data2, device});
    lastEventTime_ = std::max(lastEventTime_, time);
}

void RandomPerformance::chordTrack(const Config& config, uint32_t lengthMs) {
    const uint8_t channel = config.chordChannel;
    std::vector<uint8_t> held;
    uint32_t time = 0;
    while (time < lengthMs) {
        for (uint8_t note : held) add(time, PerformanceEvent::NoteOff, channel, note, 0);
        held.clear();
        const int root = between(48, 59);
        const int intervals[] = {0, chance(50) ? 3 : 4, 7, chance(40) ? 10 : 12};
        const int size = between(2, 4);
        for (int i = 0; i < size; ++i) {
            const uint8_t note = static_cast<uint8_t>(root + intervals[i]);
            const uint32_t spread = chance(70) ? 0 : static_cast<uint32_t>(between(1, 12));
            add(time + spread, PerformanceEvent::NoteOn, channel, note,
                static_cast<uint8_t>(between(40, 127)));
            held.push_back(note);
        }
        if (config.chordLatchMode == 0 && chance(20)) {
            // The player lets go early; the chord ends before the next change.
            const uint32_t early = time + beatMs_ / 2;
            for (uint8_t note : held) add(early, PerformanceEvent::NoteOff, channel, note, 0);
            held.clear();
        }
        time += beatMs_ * static_cast<uint32_t>(between(1, 4));
    }
    for (uint8_t note : held) add(time, PerformanceEvent::NoteOff, channel, note, 0);
}

void RandomPerformance::heldChordKeys(uint8_t channel, const char* device, int low, int high,
                                      uint32_t lengthMs) {
    std::vector<uint32_t> freeAt(128, 0);
    const int count = static_cast<int>(lengthMs / beatMs_);
    for (int i = 0; i < count; ++i) {
        const uint32_t time = gridTime(lengthMs);
        const auto key = static_cast<uint8_t>(between(low, high));
        if (time < freeAt[key]) continue;
        const uint32_t hold = static_cast<uint32_t>(between(0, 8)) * beatMs_ / 2;
        add(time, PerformanceEvent::NoteOn, channel, key, static_cast<uint8_t>(between(1, 127)),
            device);
        add(time + hold, PerformanceEvent::NoteOff, channel, key, 0, device);
        freeAt[key] = time + hold + 1;
    }
}

void RandomPerformance::hitKey(uint8_t channel, uint8_t note, uint32_t time) {
    uint32_t& freeAt = keyFreeAt_[channel % 17][note & 127];
    if (time < freeAt) return;
    const uint32_t hold = chance(20) ? 0 : static_cast<uint32_t>(between(1, 400));
    add(time, PerformanceEvent::NoteOn, channel, note, static_cast<uint8_t>(between(1, 127)));
    add(time + hold, PerformanceEvent::NoteOff, channel, note, 0);
    freeAt = time + hold + 1;
}

void RandomPerformance::hits(const Config& config, uint8_t inputChannel, uint32_t lengthMs) {
    std::vector<uint8_t> keys;
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!listensOn(controller, inputChannel)) continue;
        for (int p = 0; p < controller.padCount; ++p) keys.push_back(controller.pads[p].note);
        for (int c = 0; c < controller.connectionCount; ++c) {
            keys.push_back(controller.connections[c].inNote);
        }
    }
    if (keys.empty()) return;
    std::vector<uint32_t> times;
    const int count = static_cast<int>(lengthMs / beatMs_) * 2;
    for (int i = 0; i < count; ++i) times.push_back(gridTime(lengthMs));
    std::sort(times.begin(), times.end());
    for (uint32_t time : times) {
        hitKey(inputChannel, keys[static_cast<size_t>(between(0, int(keys.size()) - 1))], time);
    }
}

void RandomPerformance::sweeps(const Config& config, uint8_t inputChannel, uint32_t lengthMs) {
    uint8_t number = 0;
    for (int i = 0; i < config.controllerCount; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (listensOn(controller, inputChannel) &&
            controller.actionCategory == ActionCategory::CC_STRUM) {
            number = controller.ccNumber;
        }
    }
    if (number == 0) return;
    for (uint32_t start = beatMs_; start + 200 < lengthMs; start += beatMs_ * 4) {
        if (!chance(50)) continue;
        const bool up = chance(50);
        for (int step = 0; step <= 127; step += between(4, 24)) {
            const uint32_t time = start + static_cast<uint32_t>(step);
            add(time, PerformanceEvent::ControlChange, inputChannel, number,
                static_cast<uint8_t>(up ? step : 127 - step));
        }
    }
}

std::vector<PerformanceEvent> RandomPerformance::events() const {
    std::vector<PerformanceEvent> sorted = events_;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const PerformanceEvent& a, const PerformanceEvent& b) { return a.time < b.time; });
    return sorted;
}

uint32_t RandomPerformance::quietTime(const Config& config) const {
    return lastEventTime_ + longestPadNote(config) + 100;
}

}  // namespace padchorus::test

#include "CoreFixture.h"

#include <cctype>
#include <map>
#include <ostream>

namespace padchorus::test {

namespace {

std::string deviceName(const char* device) {
    return device ? device : "";
}

const char* kindName(Sent::Kind kind) {
    switch (kind) {
        case Sent::NoteOn:
            return "noteOn";
        case Sent::NoteOff:
            return "noteOff";
        case Sent::ControlChange:
            return "cc";
        case Sent::ChannelPressure:
            return "pressure";
    }
    return "?";
}

}  // namespace

std::string caseName(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

bool Sent::operator==(const Sent& other) const {
    return kind == other.kind && data1 == other.data1 && data2 == other.data2 &&
           channel == other.channel && device == other.device && time == other.time;
}

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << kindName(sent.kind) << "(" << int(sent.data1) << ", " << int(sent.data2)
               << ", ch " << int(sent.channel) << ", '" << sent.device << "') @" << sent.time;
}

Sent on(uint8_t note, uint8_t velocity, uint8_t channel, uint32_t time, const std::string& device) {
    return Sent{Sent::NoteOn, note, velocity, channel, device, time};
}

Sent off(uint8_t note, uint8_t channel, uint32_t time, const std::string& device) {
    return Sent{Sent::NoteOff, note, 0, channel, device, time};
}

Sent cc(uint8_t controller, uint8_t value, uint8_t channel, uint32_t time,
        const std::string& device) {
    return Sent{Sent::ControlChange, controller, value, channel, device, time};
}

Sent pressure(uint8_t value, uint8_t channel, uint32_t time, const std::string& device) {
    return Sent{Sent::ChannelPressure, value, 0, channel, device, time};
}

void RecordingMidi::noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    sent.push_back(Sent{Sent::NoteOn, note, velocity, channel, deviceName(device), now});
}

void RecordingMidi::noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    if (velocity != 0) ++noteOffsWithVelocity;
    sent.push_back(Sent{Sent::NoteOff, note, 0, channel, deviceName(device), now});
}

void RecordingMidi::controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                                  const char* device) {
    sent.push_back(Sent{Sent::ControlChange, controller, value, channel, deviceName(device), now});
}

void RecordingMidi::channelPressure(uint8_t value, uint8_t channel, const char* device) {
    sent.push_back(Sent{Sent::ChannelPressure, value, 0, channel, deviceName(device), now});
}

CoreTest::CoreTest() {
    startEmpty();
}

void CoreTest::startEmpty() {
    config.resetToDefaults();
    config.controllerCount = 0;
    apply();
}

void CoreTest::apply() {
    engine.applyConfiguration(midi);
}

ControllerConfig& CoreTest::addDrumController(uint8_t inputChannel, uint8_t outputChannel,
                                              DurationMode mode) {
    ControllerConfig* controller =
        addController(config, "Drums", inputChannel, outputChannel, mode, MappingMode::DRUM_MAP, 0);
    EXPECT_NE(controller, nullptr);
    return *controller;
}

ControllerConfig& CoreTest::addKeyboardController(uint8_t inputChannel, uint8_t outputChannel,
                                                  DurationMode mode) {
    ControllerConfig* controller = addController(config, "Keys", inputChannel, outputChannel, mode,
                                                 MappingMode::KEYBOARD_MAP, 0);
    EXPECT_NE(controller, nullptr);
    return *controller;
}

void CoreTest::noteOn(uint8_t channel, uint8_t note, uint8_t velocity, const char* device) {
    engine.core.handleNoteOn(channel, note, velocity, device);
}

void CoreTest::noteOff(uint8_t channel, uint8_t note, const char* device) {
    engine.core.handleNoteOff(channel, note, 0, device);
}

void CoreTest::controlChange(uint8_t channel, uint8_t number, uint8_t value, const char* device) {
    engine.core.handleControlChange(channel, number, value, device);
}

void CoreTest::holdChord(std::initializer_list<uint8_t> notes, uint8_t velocity) {
    for (uint8_t note : notes) noteOn(config.chordChannel, note, velocity);
    tick();
}

void CoreTest::tick() {
    engine.tick();
}

void CoreTest::runFor(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
        ++midi.now;
        tick();
    }
}

std::vector<Sent> CoreTest::take() {
    std::vector<Sent> fresh(midi.sent.begin() + static_cast<long>(taken), midi.sent.end());
    taken = midi.sent.size();
    return fresh;
}

std::vector<std::string> CoreTest::soundingNotes() const {
    std::map<std::string, int> count;
    for (const Sent& sent : midi.sent) {
        if (sent.kind != Sent::NoteOn && sent.kind != Sent::NoteOff) continue;
        const std::string key =
            std::to_string(sent.channel) + ":" + std::to_string(sent.data1) + "@" + sent.device;
        count[key] = sent.kind == Sent::NoteOn ? 1 : 0;
    }
    std::vector<std::string> sounding;
    for (const auto& [key, on] : count) {
        if (on) sounding.push_back(key);
    }
    return sounding;
}

}  // namespace padchorus::test

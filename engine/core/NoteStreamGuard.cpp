#include "NoteStreamGuard.h"

#include <cstring>

#include "DeviceMatch.h"

namespace padchorus {

namespace {

constexpr int kDefaultPort = 0;

bool validNote(uint8_t note, uint8_t channel) {
    return note < 128 && channel >= 1 && channel <= 16;
}

}  // namespace

int NoteStreamGuard::findPort(const char* device) const {
    if (samePort(device, nullptr)) return kDefaultPort;
    for (int port = 1; port < kPorts; ++port) {
        if (names_[port][0] != '\0' && samePort(names_[port], device)) return port;
    }
    return -1;
}

// A port seen for the first time takes a free row; the rows are few, and the names a
// configuration can hold fit, so a full table only leaves further names unguarded.
int NoteStreamGuard::portIndex(const char* device) {
    const int known = findPort(device);
    if (known >= 0) return known;
    for (int port = 1; port < kPorts; ++port) {
        if (names_[port][0] != '\0') continue;
        std::strncpy(names_[port], device, kDeviceNameSize - 1);
        std::memset(sounding_[port], 0, sizeof(sounding_[port]));
        return port;
    }
    return -1;
}

uint32_t* NoteStreamGuard::soundingWord(int port, uint8_t channel, uint8_t note) {
    return &sounding_[port][channel - 1][note / 32];
}

void NoteStreamGuard::noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    const int port = validNote(note, channel) ? portIndex(device) : -1;
    if (port >= 0) {
        uint32_t& word = *soundingWord(port, channel, note);
        const uint32_t bit = 1u << (note % 32);
        if (word & bit) output_->noteOff(note, 0, channel, device);
        word |= bit;
        if (port == kDefaultPort) rememberDefaultName(channel, note, device);
    }
    output_->noteOn(note, velocity, channel, device);
}

void NoteStreamGuard::noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) {
    const int port = validNote(note, channel) ? portIndex(device) : -1;
    if (port >= 0) {
        uint32_t& word = *soundingWord(port, channel, note);
        const uint32_t bit = 1u << (note % 32);
        if (!(word & bit)) return;
        word &= ~bit;
    }
    output_->noteOff(note, velocity, channel, device);
}

void NoteStreamGuard::endAllSounding() {
    for (int port = 0; port < kPorts; ++port) {
        for (uint8_t channel = 1; channel <= 16; ++channel) endSoundingOnChannel(port, channel);
    }
}

void NoteStreamGuard::endSoundingOnChannel(int port, uint8_t channel) {
    for (int word = 0; word < kWordsPerChannel; ++word) {
        uint32_t& bits = sounding_[port][channel - 1][word];
        for (int bit = 0; bits != 0 && bit < 32; ++bit) {
            if (!(bits & (1u << bit))) continue;
            bits &= ~(1u << bit);
            const auto note = static_cast<uint8_t>(word * 32 + bit);
            output_->noteOff(note, 0, channel, deviceOf(port, channel, note));
        }
    }
}

// The default port answers to several names (none, empty, the product's); a note-off names
// it as the note-on did.
void NoteStreamGuard::rememberDefaultName(uint8_t channel, uint8_t note, const char* device) {
    uint32_t& word = defaultNamed_[channel - 1][note / 32];
    const uint32_t bit = 1u << (note % 32);
    word = device && device[0] != '\0' ? word | bit : word & ~bit;
}

const char* NoteStreamGuard::deviceOf(int port, uint8_t channel, uint8_t note) const {
    if (port != kDefaultPort) return names_[port];
    const bool named = defaultNamed_[channel - 1][note / 32] & (1u << (note % 32));
    return named ? kDefaultDeviceName : nullptr;
}

void NoteStreamGuard::controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                                    const char* device) {
    output_->controlChange(controller, value, channel, device);
}

void NoteStreamGuard::channelPressure(uint8_t value, uint8_t channel, const char* device) {
    output_->channelPressure(value, channel, device);
}

}  // namespace padchorus

#include <algorithm>

#include "MidiFile.h"

namespace padchorus {

namespace {

constexpr uint16_t kTicksPerQuarter = 1000;
constexpr uint32_t kMicrosPerQuarter = 1000000;  // 60 bpm: one tick per millisecond
constexpr const char* kDefaultTrackName = "PadChorus";

void appendBigEndian(std::string& out, uint32_t value, int count) {
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void appendVariableLength(std::string& out, uint32_t value) {
    char groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out += static_cast<char>(groups[--count] | 0x80);
    out += groups[0];
}

// The bytes a MIDI port would carry for this send.
void appendChannelMessage(std::string& out, const SentMessage& message) {
    static const uint8_t kStatus[] = {0x90, 0x80, 0xB0, 0xD0};
    uint8_t channel = std::clamp<uint8_t>(message.channel, 1, 16);
    out += static_cast<char>(kStatus[static_cast<int>(message.kind)] | (channel - 1));
    switch (message.kind) {
        case SentMessage::Kind::NoteOn:
        case SentMessage::Kind::NoteOff:
            out += static_cast<char>(message.data1 & 0x7F);
            out += static_cast<char>(std::min<uint8_t>(message.data2, 127));
            break;
        case SentMessage::Kind::ControlChange:
            out += static_cast<char>(message.data1 & 0x7F);
            out += static_cast<char>(message.data2 & 0x7F);
            break;
        case SentMessage::Kind::ChannelPressure:
            out += static_cast<char>(message.data1 & 0x7F);
            break;
    }
}

std::string trackEvents(const Rendering& rendering, uint16_t device, bool withTempo) {
    std::string events;
    const std::string& name = rendering.devices.empty() || rendering.devices[device].empty()
                                  ? std::string(kDefaultTrackName)
                                  : rendering.devices[device];
    events += '\0';
    events += "\xFF\x03";
    appendVariableLength(events, static_cast<uint32_t>(name.size()));
    events += name;
    if (withTempo) {
        events += '\0';
        events += "\xFF\x51\x03";
        appendBigEndian(events, kMicrosPerQuarter, 3);
    }
    uint32_t previous = 0;
    for (const SentMessage& message : rendering.messages) {
        if (message.device != device) continue;
        appendVariableLength(events, message.timeMs - previous);
        previous = message.timeMs;
        appendChannelMessage(events, message);
    }
    events += '\0';
    events += "\xFF\x2F";
    events += '\0';
    return events;
}

}  // namespace

std::string writeMidiFile(const Rendering& rendering) {
    // A file with no sends still gets one track, to carry the tempo and open cleanly.
    size_t trackCount = std::max<size_t>(rendering.devices.size(), 1);
    std::string out = "MThd";
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, 1, 2);
    appendBigEndian(out, static_cast<uint32_t>(trackCount), 2);
    appendBigEndian(out, kTicksPerQuarter, 2);
    for (size_t device = 0; device < trackCount; ++device) {
        std::string events = trackEvents(rendering, static_cast<uint16_t>(device), device == 0);
        out += "MTrk";
        appendBigEndian(out, static_cast<uint32_t>(events.size()), 4);
        out += events;
    }
    return out;
}

}  // namespace padchorus

/*
 * Encodes a finished rendering as a format 1 Standard MIDI File held in a string. layoutTracks
 * first gives each device that sends a track, keyed by its output port name. writeMidiFile then
 * emits the header chunk and one chunk per track, whose events trackEvents builds from the
 * messages of the devices mapped to it. Only track 0 carries the tempo, and the tick and tempo
 * constants make each tick one millisecond, so message times are written as deltas without
 * scaling.
 */
#include <algorithm>

#include "MidiFile.h"

namespace padchorus {

namespace {

constexpr uint16_t kTicksPerQuarter = 1000;
constexpr uint32_t kMicrosPerQuarter = 1000000;  // 60 bpm: one tick per millisecond

// Writes the low `count` bytes of value, most significant first: 1000 with count 2 gives 0x03
// 0xE8.
void appendBigEndian(std::string& out, uint32_t value, int count) {
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// MIDI variable-length quantity: 7-bit groups, most significant first, with the top bit set on
// every byte but the last. 200 gives groups 0x48 then 0x01, written as 0x81 0x48; five groups
// cover any 32-bit value.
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
    // Indexed by the numeric value of message.kind, so its order must match the order of
    // SentMessage::Kind.
    static const uint8_t kStatus[] = {0x90, 0x80, 0xB0, 0xD0};
    // Channels are 1-based in messages and 0-based in the status nibble; values outside 1-16 are
    // pinned to 1 or 16.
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

// Tracks follow output ports in order of first use; sends that name no device share the
// product port's track.
struct TrackLayout {
    std::vector<std::string> names;
    std::vector<size_t> trackOfDevice;
};

TrackLayout layoutTracks(const Rendering& rendering) {
    TrackLayout layout;
    layout.trackOfDevice.assign(rendering.devices.size(), 0);
    std::vector<bool> placed(rendering.devices.size(), false);
    for (const SentMessage& message : rendering.messages) {
        // Each device is placed once, at its first send; devices that never send keep track 0.
        if (placed[message.device]) continue;
        std::string port = outputPortName(rendering.devices[message.device]);
        // Devices whose port names are equal share one track.
        auto found = std::find(layout.names.begin(), layout.names.end(), port);
        if (found == layout.names.end()) found = layout.names.insert(layout.names.end(), port);
        layout.trackOfDevice[message.device] = static_cast<size_t>(found - layout.names.begin());
        placed[message.device] = true;
    }
    // A file with no sends still gets one track, to carry the tempo and open cleanly.
    if (layout.names.empty()) layout.names.push_back(kDefaultPortName);
    return layout;
}

std::string trackEvents(const Rendering& rendering, const TrackLayout& layout, size_t track) {
    const std::string& name = layout.names[track];
    std::string events;
    // The zero delta is appended on its own because a string literal would end at the embedded NUL
    // byte.
    events += '\0';
    events += "\xFF\x03";
    appendVariableLength(events, static_cast<uint32_t>(name.size()));
    events += name;
    if (track == 0) {
        events += '\0';
        events += "\xFF\x51\x03";
        appendBigEndian(events, kMicrosPerQuarter, 3);
    }
    // Deltas restart from 0 on each track, so the first one is that message's absolute time; they
    // stay non-negative only while messages are in time order.
    uint32_t previous = 0;
    for (const SentMessage& message : rendering.messages) {
        if (layout.trackOfDevice[message.device] != track) continue;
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
    TrackLayout layout = layoutTracks(rendering);
    std::string out = "MThd";
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, 1, 2);
    appendBigEndian(out, static_cast<uint32_t>(layout.names.size()), 2);
    appendBigEndian(out, kTicksPerQuarter, 2);
    for (size_t track = 0; track < layout.names.size(); ++track) {
        // The events are built before the chunk header because the header needs their byte length.
        std::string events = trackEvents(rendering, layout, track);
        out += "MTrk";
        appendBigEndian(out, static_cast<uint32_t>(events.size()), 4);
        out += events;
    }
    return out;
}

}  // namespace padchorus

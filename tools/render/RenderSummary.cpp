/*
 * Turns a finished render into the text shown after it. Rendering::deviceIndex interns device
 * names so each sent message carries a small index. notesStillSounding maps those indices to
 * output ports, replays the messages in order to track which notes are on, and lists the notes
 * left on. renderSummary joins that list with the event and message counts and the chord flag.
 */
#include "RenderSummary.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

#include "EventText.h"

namespace padchorus {

namespace {

constexpr uint8_t kAllNotesOff = 123;

// One bit per channel byte and note, so that any channel value the engine passes is tracked.
using DeviceNotes = std::array<std::bitset<128>, 256>;

// Picks the word form by count: 1 gives "1 event", while 0 and 3 give "0 events" and "3 events".
std::string counted(size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

uint16_t Rendering::deviceIndex(const char* name) {
    // A null name is stored as the empty name, so it shares an index with the default output.
    const char* key = name == nullptr ? "" : name;
    // The search is linear, so indices follow first use and a repeated name gets its existing
    // index back.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (std::strcmp(devices[i].c_str(), key) == 0) return static_cast<uint16_t>(i);
    }
    devices.emplace_back(key);
    return static_cast<uint16_t>(devices.size() - 1);
}

std::vector<SoundingNote> notesStillSounding(const Rendering& rendering) {
    std::vector<std::string> ports;
    std::vector<size_t> portOfDevice;
    // Devices that reach the same port are merged. For example, devices "", "PadChorus", "Synth"
    // give ports "PadChorus", "Synth" and portOfDevice 0, 0, 1.
    for (const std::string& device : rendering.devices) {
        auto found = std::find(ports.begin(), ports.end(), outputPortName(device));
        if (found == ports.end()) found = ports.insert(ports.end(), outputPortName(device));
        portOfDevice.push_back(static_cast<size_t>(found - ports.begin()));
    }
    std::vector<DeviceNotes> sounding(ports.size());
    for (const SentMessage& message : rendering.messages) {
        // The raw channel byte is the index, and the 256 entries of DeviceNotes cover every value
        // it can take.
        std::bitset<128>& notes = sounding[portOfDevice[message.device]][message.channel];
        bool noteOn = message.kind == SentMessage::Kind::NoteOn && message.data2 > 0;
        bool noteOff = message.kind == SentMessage::Kind::NoteOff ||
                       (message.kind == SentMessage::Kind::NoteOn && message.data2 == 0);
        // The mask keeps the index below 128, so note 200 is tracked as note 72.
        if (noteOn || noteOff) notes.set(message.data1 & 0x7F, noteOn);
        // All Notes Off clears only this port and channel, whatever the controller value.
        if (message.kind == SentMessage::Kind::ControlChange && message.data1 == kAllNotesOff) {
            notes.reset();
        }
    }
    std::vector<SoundingNote> result;
    // Walking ports, then channels, then notes in ascending order produces a result that is
    // already sorted.
    for (size_t port = 0; port < ports.size(); ++port) {
        for (int channel = 0; channel < 256; ++channel) {
            for (int note = 0; note < 128; ++note) {
                if (!sounding[port][channel][note]) continue;
                result.push_back(
                    {ports[port], static_cast<uint8_t>(channel), static_cast<uint8_t>(note)});
            }
        }
    }
    return result;
}

std::string renderSummary(const Rendering& rendering) {
    std::vector<SoundingNote> sounding = notesStillSounding(rendering);
    std::string text = "padchorus-render: " + counted(rendering.eventsUsed, "event", "events") +
                       " read, " + counted(rendering.messages.size(), "message", "messages") +
                       " sent, " + counted(sounding.size(), "note", "notes") + " still sounding\n";
    for (const SoundingNote& note : sounding) {
        text += "  still sounding: channel " + std::to_string(note.channel) + " note " +
                std::to_string(note.note) + " on " + formatDeviceName(note.port) + "\n";
    }
    if (!rendering.chordHeld) {
        text += "  no chord was held on the chord channel (" +
                std::to_string(rendering.chordChannel) +
                ") during the render; pads play only while a chord is held\n";
    }
    return text;
}

}  // namespace padchorus

/*
 * Runs the render tool end to end and checks that its formats agree. MIDI file output, read back,
 * holds the same timed messages as text output from the same run, ordered as a merged file would
 * be. MIDI file input renders exactly like the same events as text. Rendering twice with the same
 * seed gives the same output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolProcess.h"
#include "tools/render/EventText.h"
#include "tools/render/MidiFile.h"

namespace padchorus {
namespace {

// The drum controller sends to a second port, so that the output has two devices.
const char* const kTwoPortConfig = R"({
  "controllers": [
    {"name": "Drums", "inputChannel": 10, "outputChannel": 3, "outputDevice": "Synth B",
     "durationMode": "GATE",
     "pads": [{"note": 36, "action": "DOWNSTROKE_ALL"}, {"note": 38, "action": "PLAY_ALL"},
              {"note": 42, "action": "RANDOM", "octaveProbability": 60}]}
  ]
})";

// A chord held on channel 1, three drum pads on channel 10 with releases, a panic, a second chord
// note with a pad, and a pad on a named input device.
const char* const kPerformanceText =
    "0 on 1 60 100\n0 on 1 64 101\n0 on 1 67 102\n"
    "600 on 10 36 90\n750 off 10 36\n"
    "900 on 10 42 80\n1050 off 10 42\n"
    "1500 panic\n"
    "1800 on 1 62 100\n1800 on 10 38 70\n"
    "2400 on 10 42 80 \"USB Pads\"\n";

std::string raw(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// A chunk is its four-character tag, the body length as four big-endian bytes, then the body.
std::string chunk(const char* tag, const std::string& body) {
    uint32_t size = static_cast<uint32_t>(body.size());
    return tag +
           raw({int(size >> 24), int((size >> 16) & 0xFF), int((size >> 8) & 0xFF),
                int(size & 0xFF)}) +
           body;
}

// The same performance as kPerformanceText without the panic and the named port, at 480 ticks
// per quarter note and 100 bpm (600 ms per quarter), in two tracks.
std::string performanceMidiFile() {
    // A tempo of 0x0927C0 µs per quarter is 600 ms, so 480 ticks are 600 ms.
    std::string conductor = raw({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00});
    // Running status carries the note-on to 64 and 67. Delta 0x8B 0x20 is 11*128+32 = 1440 ticks,
    // three quarters or 1800 ms.
    std::string chords = raw({0x00, 0x90, 60, 100, 0x00, 64, 101, 0x00, 67, 102,  // 0 ms
                              0x8B, 0x20, 62, 100, 0x00, 0xFF, 0x2F, 0x00});      // 1800 ms
    // 0x83 0x60 is 480 ticks (600 ms). Each 0x78 is 120 ticks (150 ms), giving 750, 900 and 1050.
    // 0x84 0x58 is 600 ticks (750 ms), reaching 1800. Note-offs carry velocity 0, as the text's
    // "off" without a velocity does.
    std::string drums = raw({0x83, 0x60, 0x99, 36,  90,                           // 600 ms
                             0x78, 0x89, 36,   0,   0x78, 0x99, 42,   80,         // 750, 900 ms
                             0x78, 0x89, 42,   0,   0x84, 0x58, 0x99, 38, 70,     // 1050, 1800 ms
                             0x00, 0xFF, 0x2F, 0x00});
    // Format 1, three tracks, division 0x01E0 = 480 ticks per quarter.
    return chunk("MThd", raw({0, 1, 0, 3, 0x01, 0xE0})) + chunk("MTrk", conductor) +
           chunk("MTrk", chords) + chunk("MTrk", drums);
}

struct TimedMessage {
    uint32_t timeMs;
    std::vector<uint8_t> bytes;
    bool operator==(const TimedMessage& other) const {
        return timeMs == other.timeMs && bytes == other.bytes;
    }
};

std::ostream& operator<<(std::ostream& out, const TimedMessage& message) {
    out << message.timeMs << ":";
    for (uint8_t b : message.bytes) out << " " << int(b);
    return out;
}

// The text output in the order a merged MIDI file gives: by time, then by track (device in
// order of first use), then in send order.
std::vector<TimedMessage> inMergedTrackOrder(const std::vector<InputEvent>& sent) {
    // A device's key is its position in order of first appearance. stable_sort keeps send order
    // within the same time and device.
    std::vector<std::string> devices;
    std::vector<std::pair<size_t, TimedMessage>> keyed;
    for (const InputEvent& event : sent) {
        auto found = std::find(devices.begin(), devices.end(), event.device);
        if (found == devices.end()) found = devices.insert(devices.end(), event.device);
        keyed.push_back({size_t(found - devices.begin()),
                         {event.timeMs, {event.bytes, event.bytes + event.size}}});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.second.timeMs != b.second.timeMs ? a.second.timeMs < b.second.timeMs
                                                  : a.first < b.first;
    });
    std::vector<TimedMessage> result;
    for (const auto& entry : keyed) result.push_back(entry.second);
    return result;
}

std::vector<TimedMessage> timed(const std::vector<InputEvent>& events) {
    std::vector<TimedMessage> result;
    for (const InputEvent& event : events) {
        result.push_back({event.timeMs, {event.bytes, event.bytes + event.size}});
    }
    return result;
}

// Assumes each track opens with delta 0 and a track-name meta event with a one-byte length. After
// 4 tag and 4 length bytes plus 00 FF 03, that length sits 11 bytes after the tag and the name
// starts at 12.
std::vector<std::string> trackNames(const std::string& file) {
    std::vector<std::string> names;
    for (size_t at = file.find("MTrk"); at != std::string::npos; at = file.find("MTrk", at + 4)) {
        size_t length = static_cast<uint8_t>(file[at + 11]);
        names.push_back(file.substr(at + 12, length));
    }
    return names;
}

// Two runs differ only in output path. Both must succeed and print the same diagnostics. The
// tracks must be named Synth B then PadChorus.
TEST(RenderToolRoundTrip, MidiFileOutputReadsBackAsTheTextOutput) {
    ScratchFolder folder;
    std::string config = folder.write("config.json", kTwoPortConfig);
    std::string input = folder.write("performance.txt", kPerformanceText);
    ToolResult text = runRenderTool({"--config", config, "-o", folder.path("out.txt"), input});
    ToolResult midi = runRenderTool({"--config", config, "-o", folder.path("out.mid"), input});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    ASSERT_EQ(midi.exitStatus, 0) << midi.err;
    EXPECT_EQ(text.err, midi.err);

    std::string file = readFile(folder.path("out.mid"));
    std::vector<InputEvent> sent = readEventText(readFile(folder.path("out.txt")), "out.txt");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(timed(readMidiFile(file, "out.mid")), inMergedTrackOrder(sent));
    EXPECT_EQ(trackNames(file), (std::vector<std::string>{"Synth B", "PadChorus"}));
}

// fromText is kPerformanceText without the panic and the named device. The MIDI file goes to
// runRenderTool as the second argument, as the text does, and both output and diagnostics must
// match.
TEST(RenderToolRoundTrip, MidiFileInputRendersLikeTheSameEventsAsText) {
    ScratchFolder folder;
    std::string config = folder.write("config.json", kTwoPortConfig);
    std::string fromText =
        "0 on 1 60 100\n0 on 1 64 101\n0 on 1 67 102\n600 on 10 36 90\n"
        "750 off 10 36\n900 on 10 42 80\n1050 off 10 42\n1800 on 1 62 100\n"
        "1800 on 10 38 70\n";
    ToolResult text = runRenderTool({"--config", config}, fromText);
    ToolResult midi = runRenderTool({"--config", config}, performanceMidiFile());
    ASSERT_EQ(midi.exitStatus, 0) << midi.err;
    EXPECT_EQ(midi.out, text.out);
    EXPECT_EQ(midi.err, text.err);
}

// The RANDOM pad with an octave probability makes output depend on the seed; seed 7 twice must
// give identical output.
TEST(RenderToolRoundTrip, SameSeedGivesTheSameRender) {
    ScratchFolder folder;
    std::string config = folder.write("config.json", kTwoPortConfig);
    std::string input = folder.write("performance.txt", kPerformanceText);
    ToolResult first = runRenderTool({"--config", config, "--seed", "7", input});
    ToolResult second = runRenderTool({"--config", config, "--seed", "7", input});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
}

}  // namespace
}  // namespace padchorus

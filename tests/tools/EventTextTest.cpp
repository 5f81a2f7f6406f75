/*
 * Tests the text form of performances in both directions. readEventText turns each "time event
 * fields [device]" line into an InputEvent. An event carries the MIDI bytes a port would deliver,
 * a pad press, a panic or a configuration change. Any bad line raises InputError naming the file
 * and line. In the other direction, writeEventText and formatDeviceName turn a Rendering's sent
 * messages into lines that the reader accepts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/render/EventText.h"

namespace padchorus {
namespace {

// One accepted line with the time, bytes and device name it must produce.
struct ValidLine {
    const char* line;
    uint32_t timeMs;
    std::vector<uint8_t> bytes;
    const char* device;
};

// Copies the first size bytes of the event so they compare and print with EXPECT_EQ.
std::vector<uint8_t> bytesOf(const InputEvent& event) {
    return std::vector<uint8_t>(event.bytes, event.bytes + event.size);
}

// Text channels run 1-16 and land in the low nibble of the status byte, so "on 16" gives 0x9F and
// "cc 2" gives 0xB1. A note-off without a velocity gets 0. A trailing word that is not a number is
// a device name, and "-" or "" mean none. A quoted "5" is a name, not a velocity. Tabs or runs of
// spaces separate fields, and pressure yields only two bytes.
TEST(EventTextReader, ReadsEveryChannelMessageAsTheBytesAPortWouldDeliver) {
    const ValidLine cases[] = {
        {"0 on 1 60 100", 0, {0x90, 60, 100}, ""},
        {"5 on 16 127 0 -", 5, {0x9F, 127, 0}, ""},
        {"7 off 10 38", 7, {0x89, 38, 0}, ""},
        {"7 off 10 38 64", 7, {0x89, 38, 64}, ""},
        {"7 off 10 38 Pads", 7, {0x89, 38, 0}, "Pads"},
        {"7 off 10 38 \"5\"", 7, {0x89, 38, 0}, "5"},
        {"9\tcc\t2\t64\t127\tPads", 9, {0xB1, 64, 127}, "Pads"},
        {"12 pressure 3 90", 12, {0xD2, 90}, ""},
        {"12 polytouch 3 60 90 \"USB Drums 1\"", 12, {0xA2, 60, 90}, "USB Drums 1"},
        {"  13   on 1 61 1   \"\"  ", 13, {0x90, 61, 1}, ""},
    };
    for (const ValidLine& valid : cases) {
        SCOPED_TRACE(valid.line);
        std::vector<InputEvent> events = readEventText(valid.line, "in.txt");
        // ASSERT, so events[0] below exists.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, InputEvent::Kind::Midi);
        EXPECT_EQ(events[0].timeMs, valid.timeMs);
        EXPECT_EQ(bytesOf(events[0]), valid.bytes);
        EXPECT_EQ(events[0].device, valid.device);
    }
}

// Carriage returns, blank or space-only lines, and comment lines starting with # (even indented)
// produce no events.
TEST(EventTextReader, ReadsPadTestsAndPanicsAndSkipsCommentsAndBlankLines) {
    std::vector<InputEvent> events = readEventText(
        "# a performance\r\n\r\n   \n10 pad 1 3\r\n  # indented comment\n20 panic\n", "in.txt");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Pad);
    EXPECT_EQ(events[0].timeMs, 10u);
    EXPECT_EQ(events[0].controllerIndex, 1);
    EXPECT_EQ(events[0].padIndex, 3);
    EXPECT_EQ(events[1].kind, InputEvent::Kind::Panic);
    EXPECT_EQ(events[1].timeMs, 20u);
}

// Quotes let a configuration path hold a space.
TEST(EventTextReader, ReadsAConfigurationChangeNamingItsFile) {
    std::vector<InputEvent> events =
        readEventText("30 config louder.json\n40 config \"my saves/quiet.json\"\n", "in.txt");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::ConfigChange);
    EXPECT_EQ(events[0].timeMs, 30u);
    EXPECT_EQ(events[0].configPath, "louder.json");
    EXPECT_EQ(events[1].configPath, "my saves/quiet.json");
}

// Both no path and two paths are errors.
TEST(EventTextReader, RefusesAConfigurationChangeWithoutOneFile) {
    for (const char* line : {"30 config\n", "30 config a.json b.json\n"}) {
        EXPECT_THROW(readEventText(line, "in.txt"), InputError) << line;
    }
}

// A UTF-8 byte order mark before the first line is ignored, not read as part of the time.
TEST(EventTextReader, SkipsAByteOrderMarkAtTheStart) {
    std::vector<InputEvent> events = readEventText(
        "\xEF\xBB\xBF"
        "0 panic\n",
        "in.txt");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Panic);
}

// Equal times are not reordered; file order decides.
TEST(EventTextReader, KeepsEventsWithTheSameTimeInFileOrder) {
    std::vector<InputEvent> events = readEventText("5 on 1 60 90\n5 on 1 64 91\n", "in.txt");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes[1], 60);
    EXPECT_EQ(events[1].bytes[1], 64);
}

struct BadInput {
    const char* text;
    const char* message;
};

// Each message names the file and a 1-based line number that counts comment and blank lines. "-5"
// and "99999999999" are reported as not numbers, so signs and times too large for the field fail
// parsing rather than range checks. A time below the previous event's is refused.
TEST(EventTextReader, RejectsBadLinesNamingFileAndLine) {
    const BadInput cases[] = {
        {"0 hit 1 60 100", "perf.txt: line 1: unknown event \"hit\""},
        {"# ok\n0 on 1 60", "perf.txt: line 2: missing velocity"},
        {"0 on", "perf.txt: line 1: missing channel"},
        {"0", "perf.txt: line 1: missing event word"},
        {"0 on x 60 100", "perf.txt: line 1: channel \"x\" is not a number"},
        {"0 on 1 -5 100", "perf.txt: line 1: note \"-5\" is not a number"},
        {"0 on 1 60 1.5", "perf.txt: line 1: velocity \"1.5\" is not a number"},
        {"0 on 17 60 100", "perf.txt: line 1: channel 17 is out of range 1-16"},
        {"0 on 0 60 100", "perf.txt: line 1: channel 0 is out of range 1-16"},
        {"0 cc 1 128 0", "perf.txt: line 1: controller 128 is out of range 0-127"},
        {"0 off 1 60 200", "perf.txt: line 1: velocity 200 is out of range 0-127"},
        {"0 pressure 1 300", "perf.txt: line 1: value 300 is out of range 0-127"},
        {"0 polytouch 1 60", "perf.txt: line 1: missing value"},
        {"0 on 1 60 100 Pads extra", "perf.txt: line 1: unexpected field \"extra\""},
        {"0 on 1 60 100 \"Pads", "perf.txt: line 1: unterminated quoted device name"},
        {"0 pad 1", "perf.txt: line 1: missing pad index"},
        {"0 pad", "perf.txt: line 1: missing controller index"},
        {"0 pad 1 x", "perf.txt: line 1: pad index \"x\" is not a number"},
        {"0 panic now", "perf.txt: line 1: unexpected field \"now\""},
        {"on 1 60 100", "perf.txt: line 1: time \"on\" is not a number"},
        {"99999999999 panic", "perf.txt: line 1: time \"99999999999\" is not a number"},
        {"100 panic\n\n50 panic",
         "perf.txt: line 3: time 50 goes backwards (previous event at 100)"},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.text);
        try {
            readEventText(bad.text, "perf.txt");
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_STREQ(error.what(), bad.message);
        }
    }
}

// deviceIndex gives the same index for nullptr and for "". Sends on that index are written with
// "-", and named devices are quoted when they hold a space.
TEST(EventTextWriter, WritesOneLinePerSendWithDevicesNamedOrDashed) {
    Rendering rendering;
    uint16_t defaultPort = rendering.deviceIndex(nullptr);
    uint16_t synth = rendering.deviceIndex("Synth A");
    uint16_t emptyName = rendering.deviceIndex("");
    EXPECT_EQ(emptyName, defaultPort);
    rendering.messages = {
        {0, SentMessage::Kind::NoteOn, 3, 64, 100, defaultPort},
        {50, SentMessage::Kind::NoteOff, 3, 64, 0, synth},
        {51, SentMessage::Kind::ControlChange, 16, 123, 0, defaultPort},
        {52, SentMessage::Kind::ChannelPressure, 1, 90, 0, synth},
    };
    EXPECT_EQ(writeEventText(rendering),
              "0 on 3 64 100 -\n"
              "50 off 3 64 0 \"Synth A\"\n"
              "51 cc 16 123 0 -\n"
              "52 pressure 1 90 \"Synth A\"\n");
}

// Only a space or tab causes quoting, and an empty name becomes "-".
TEST(EventTextWriter, QuotesOnlyNamesHoldingSpaceOrTab) {
    EXPECT_EQ(formatDeviceName(""), "-");
    EXPECT_EQ(formatDeviceName("Synth"), "Synth");
    EXPECT_EQ(formatDeviceName("Synth 2"), "\"Synth 2\"");
    EXPECT_EQ(formatDeviceName("Synth\t2"), "\"Synth\t2\"");
}

}  // namespace
}  // namespace padchorus

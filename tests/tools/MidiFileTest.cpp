/*
 * Tests the Standard MIDI File reader and writer on files built byte by byte. header writes the
 * MThd chunk and track wraps event bytes in an MTrk chunk with a big-endian length. readMidiFile
 * merges every track into InputEvents timed in whole milliseconds and throws InputError naming the
 * byte offset of a fault. writeMidiFile writes one named track per device at 1000 ticks per
 * quarter with a 1,000,000 µs tempo, so one tick is one millisecond.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tools/render/MidiFile.h"

namespace padchorus {
namespace {

// Each int becomes one char, so 0x80-0xFF are stored as that byte.
std::string raw(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// Writes the low count bytes of value, most significant first; bigEndian(6, 4) is 00 00 00 06.
std::string bigEndian(uint32_t value, int count) {
    std::string text;
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) {
        text += static_cast<char>((value >> shift) & 0xFF);
    }
    return text;
}

// The header body is always 6 bytes: format, track count and division, two bytes each.
std::string header(int format, int tracks, int division) {
    return "MThd" + bigEndian(6, 4) + bigEndian(format, 2) + bigEndian(tracks, 2) +
           bigEndian(division, 2);
}

std::string track(const std::string& events) {
    return "MTrk" + bigEndian(static_cast<uint32_t>(events.size()), 4) + events;
}

// Delta 0 followed by the end-of-track meta event.
const std::string kEndOfTrack = raw({0x00, 0xFF, 0x2F, 0x00});

// Time and bytes of one event, with == and << so EXPECT_EQ can compare vectors and print
// differences.
struct TimedBytes {
    uint32_t timeMs;
    std::vector<uint8_t> bytes;
    bool operator==(const TimedBytes& other) const {
        return timeMs == other.timeMs && bytes == other.bytes;
    }
};

std::ostream& operator<<(std::ostream& out, const TimedBytes& timed) {
    out << timed.timeMs << ":";
    for (uint8_t b : timed.bytes) out << " " << int(b);
    return out;
}

// Reduces events to time and bytes so whole vectors compare.
std::vector<TimedBytes> timedBytes(const std::vector<InputEvent>& events) {
    std::vector<TimedBytes> result;
    for (const InputEvent& event : events) {
        result.push_back({event.timeMs, {event.bytes, event.bytes + event.size}});
    }
    return result;
}

// Delta times are variable-length: 0x83 0x60 is 3*128+96 = 480 ticks, 500 ms at the starting 120
// bpm. 0x87 0x40 is 960 ticks, where the conductor's tempo drops. The track-name meta event and
// the system-exclusive event produce no events. At equal times the drums track comes before the
// keys track, as at 0 and 1000 ms.
TEST(MidiFileReader, MergesTracksInTimeOrderAndHonoursTempoChanges) {
    // 480 ticks per quarter note; 120 bpm until tick 960, then 60 bpm.
    std::string conductor = raw({0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g',  //
                                 0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}) +
                            kEndOfTrack;
    std::string drums = raw({0x00, 0x99, 38,   100,         // 0 ms
                             0x83, 0x60, 38,   0,           // running status, tick 480: 500 ms
                             0x83, 0x60, 0xC9, 5,           // program change, tick 960: 1000 ms
                             0x00, 0xF0, 0x02, 0x01, 0xF7,  // system exclusive, skipped
                             0x81, 0x70, 0x89, 38,   64})   // tick 1200: 1000 + 250 ms
                        + kEndOfTrack;
    // Channel pressure 960 ticks after the note-on, so at 1000 ms, after the drums' program change
    // at the same time.
    std::string keys = raw({0x00, 0x90, 60, 90, 0x87, 0x40, 0xD0, 33}) + kEndOfTrack;
    std::string file = header(1, 3, 480) + track(conductor) + track(drums) + track(keys);

    std::vector<TimedBytes> expected = {
        {0, {0x99, 38, 100}}, {0, {0x90, 60, 90}}, {500, {0x99, 38, 0}},
        {1000, {0xC9, 5}},    {1000, {0xD0, 33}},  {1500, {0x89, 38, 64}},
    };
    // Tick 1200 at 60 bpm after tick 960: 1000 + 240/480 * 1000 = 1500 ms.
    EXPECT_EQ(timedBytes(readMidiFile(file, "song.mid")), expected);
}

// Times are rounded from the running total, not per delta. 3 ticks of 5.208 ms is 15.625 ms, which
// gives 16, where summing rounded deltas would give 15. In the second file, division 0xE728 means
// 25 frames of 40 ticks each. Delta 0x87 0x68 is 7*128+104 = 1000 ticks, and the tempo event
// before it changes nothing.
TEST(MidiFileReader, RoundsTimesToWholeMillisecondsAndReadsSmpteTiming) {
    // 96 ticks per quarter at 120 bpm: one tick is 5.208 ms.
    std::string ppq =
        header(0, 1, 96) +
        track(raw({0x01, 0x90, 60, 1, 0x01, 0x90, 61, 1, 0x01, 0x90, 62, 1}) + kEndOfTrack);
    std::vector<InputEvent> events = readMidiFile(ppq, "a.mid");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timeMs, 5u);
    EXPECT_EQ(events[1].timeMs, 10u);
    EXPECT_EQ(events[2].timeMs, 16u);

    // 25 frames per second, 40 ticks per frame: one tick is one millisecond, tempo ignored.
    std::string smpte =
        header(0, 1, 0xE728) +
        track(raw({0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, 0x87, 0x68, 0x90, 60, 1}) +
              kEndOfTrack);
    events = readMidiFile(smpte, "b.mid");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timeMs, 1000u);
}

// The unknown "XFIH" chunk is skipped by its declared length of 3. The note after end-of-track,
// though inside the chunk, is dropped.
TEST(MidiFileReader, SkipsUnknownChunksAndIgnoresBytesAfterEndOfTrack) {
    std::string file = header(0, 1, 480) + "XFIH" + bigEndian(3, 4) + "abc" +
                       track(raw({0x00, 0x90, 60, 1}) + kEndOfTrack + raw({0x00, 0x90, 61, 1}));
    EXPECT_EQ(timedBytes(readMidiFile(file, "a.mid")),
              (std::vector<TimedBytes>{{0, {0x90, 60, 1}}}));
}

// A named bad input, its bytes, and the exact error it must raise.
struct BadFile {
    const char* name;
    std::string bytes;
    const char* message;
};

// Offsets follow the layout: format at byte 8, track count at 10, division at 12, first track
// chunk at 14 and its events at 22. For "message cut", the delta is at 22, status at 23, note at
// 24, and the missing velocity at 25. In "missing track", the 16-byte first chunk ends at 30. 0x8F
// 0xFF 0xFF 0x7F is the largest four-byte delta; at one tick per quarter it lies past the longest
// render, reported at the status byte 26.
TEST(MidiFileReader, RejectsTruncatedAndMalformedFilesNamingTheByteOffset) {
    const std::string note = raw({0x00, 0x90, 60, 1});
    const BadFile cases[] = {
        {"no header", "MTrk", "x.mid: byte 0: not a Standard MIDI File (no MThd header)"},
        {"short header", "MThd" + bigEndian(6, 4) + raw({0, 1}),
         "x.mid: byte 10: truncated header"},
        {"header too short", "MThd" + bigEndian(4, 4) + raw({0, 0, 0, 1}),
         "x.mid: byte 4: header length 4 is shorter than 6"},
        {"format 2", header(2, 1, 96), "x.mid: byte 8: format 2 is not supported"},
        {"format 0 with two tracks", header(0, 2, 96),
         "x.mid: byte 10: format 0 file with 2 tracks"},
        {"zero division", header(1, 1, 0), "x.mid: byte 12: division of 0 ticks per quarter note"},
        {"missing track", header(1, 2, 96) + track(note + kEndOfTrack),
         "x.mid: byte 30: truncated: track 2 of 2 is missing"},
        {"chunk longer than file", header(0, 1, 96) + "MTrk" + bigEndian(100, 4) + note,
         "x.mid: byte 14: truncated track chunk"},
        {"message cut at chunk end", header(0, 1, 96) + track(raw({0x00, 0x90, 60})),
         "x.mid: byte 25: truncated channel message"},
        {"running status at start", header(0, 1, 96) + track(raw({0x00, 60, 1})),
         "x.mid: byte 23: data byte without a status byte"},
        {"status in place of data", header(0, 1, 96) + track(raw({0x00, 0x90, 60, 0x80})),
         "x.mid: byte 25: status byte 0x80 in place of data"},
        {"system common in file", header(0, 1, 96) + track(raw({0x00, 0xF2, 0, 0})),
         "x.mid: byte 23: unexpected status byte 0xF2"},
        {"five-byte delta", header(0, 1, 96) + track(raw({0x81, 0x81, 0x81, 0x81, 0x01})),
         "x.mid: byte 22: malformed variable-length number in delta time"},
        {"bad tempo", header(0, 1, 96) + track(raw({0x00, 0xFF, 0x51, 0x02, 0x01, 0x02})),
         "x.mid: byte 25: malformed tempo event"},
        {"sysex past end", header(0, 1, 96) + track(raw({0x00, 0xF0, 0x05, 0x01})),
         "x.mid: byte 25: truncated system-exclusive event"},
        {"beyond longest render",
         header(0, 1, 1) + track(raw({0x8F, 0xFF, 0xFF, 0x7F, 0x90, 60, 1})),
         "x.mid: byte 26: event time beyond the longest render"},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        try {
            readMidiFile(bad.bytes, "x.mid");
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_STREQ(error.what(), bad.message);
        }
    }
}

// Tracks follow device index order, so Synth's comes first and carries the single tempo event. The
// note-on at 2 ms on channel 3 is delta 0x02 with status 0x92. The note-off at 300 ms is delta
// 298, 0x82 0x2A (2*128+42), written as 0x82 with velocity 0. The default port's track is named
// PadChorus, with its first send at delta 130 = 0x81 0x02.
TEST(MidiFileWriter, WritesOneNamedTrackPerDeviceAtOneTickPerMillisecond) {
    Rendering rendering;
    uint16_t synth = rendering.deviceIndex("Synth");
    uint16_t defaultPort = rendering.deviceIndex(nullptr);
    rendering.messages = {
        {2, SentMessage::Kind::NoteOn, 3, 64, 100, synth},
        {130, SentMessage::Kind::NoteOn, 1, 60, 90, defaultPort},
        {300, SentMessage::Kind::NoteOff, 3, 64, 0, synth},
    };
    std::string expected = header(1, 2, 1000) +
                           track(raw({0x00, 0xFF, 0x03, 0x05, 'S',  'y',  'n',  't', 'h',  //
                                      0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,            //
                                      0x02, 0x92, 64,   100,  0x82, 0x2A, 0x82, 64,  0}) +
                                 kEndOfTrack) +
                           track(raw({0x00, 0xFF, 0x03, 0x09}) + "PadChorus" +
                                 raw({0x81, 0x02, 0x90, 60, 90}) + kEndOfTrack);
    EXPECT_EQ(writeMidiFile(rendering), expected);
}

// A device literally named "PadChorus" shares the unnamed port's track. Its send at 3 ms follows
// the one at 1 ms with delta 2, and Synth gets its own track.
TEST(MidiFileWriter, PutsSendsWithoutADeviceOnTheProductPortsTrack) {
    Rendering rendering;
    uint16_t unnamed = rendering.deviceIndex(nullptr);
    uint16_t synth = rendering.deviceIndex("Synth");
    uint16_t named = rendering.deviceIndex("PadChorus");
    rendering.messages = {
        {1, SentMessage::Kind::NoteOn, 1, 60, 90, unnamed},
        {2, SentMessage::Kind::NoteOn, 1, 61, 90, synth},
        {3, SentMessage::Kind::NoteOn, 1, 62, 90, named},
    };
    std::string expected =
        header(1, 2, 1000) +
        track(raw({0x00, 0xFF, 0x03, 0x09}) + "PadChorus" +
              raw({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x01, 0x90, 60, 90, 0x02, 0x90, 62,
                   90}) +
              kEndOfTrack) +
        track(raw({0x00, 0xFF, 0x03, 0x05, 'S', 'y', 'n', 't', 'h', 0x02, 0x90, 61, 90}) +
              kEndOfTrack);
    EXPECT_EQ(writeMidiFile(rendering), expected);
}

// Read back after writing: note 130 arrives as 2 and controller 200 as 72, while velocity 200 and
// value 255 become 127. Channel 0 lands on the first channel and 17 on the sixteenth; pressure 129
// becomes 1.
TEST(MidiFileWriter, SendsOutOfRangeValuesAsAPortWould) {
    Rendering rendering;
    uint16_t port = rendering.deviceIndex(nullptr);
    rendering.messages = {
        {0, SentMessage::Kind::NoteOn, 0, 130, 200, port},
        {0, SentMessage::Kind::ControlChange, 17, 200, 255, port},
        {0, SentMessage::Kind::ChannelPressure, 5, 129, 0, port},
    };
    std::vector<TimedBytes> expected = {{0, {0x90, 2, 127}}, {0, {0xBF, 72, 127}}, {0, {0xD4, 1}}};
    EXPECT_EQ(timedBytes(readMidiFile(writeMidiFile(rendering), "out.mid")), expected);
}

// An empty Rendering still gives a valid file with a PadChorus-named track that reads back with no
// events.
TEST(MidiFileWriter, WritesATempoTrackEvenWhenNothingWasSent) {
    std::string file = writeMidiFile(Rendering{});
    EXPECT_TRUE(looksLikeMidiFile(file));
    EXPECT_TRUE(readMidiFile(file, "empty.mid").empty());
    EXPECT_NE(file.find("PadChorus"), std::string::npos);
}

}  // namespace
}  // namespace padchorus

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/IncomingMessage.h"

namespace padchorus {
namespace {

using Kind = IncomingMessage::Kind;

struct ParseCase {
    const char* what;
    std::vector<uint8_t> bytes;
    Kind kind;
    int channel;
    const char* traceType;  // nullptr: not traced
    int traceNumber;
    int traceValue;
};

const ParseCase kCases[] = {
    {"note-on", {0x90, 60, 100}, Kind::NoteOn, 1, "Note On", 60, 100},
    {"note-on with velocity 0 is a note-off", {0x99, 38, 0}, Kind::NoteOff, 10, "Note Off", 38, 0},
    {"release velocity is dropped", {0x83, 61, 64}, Kind::NoteOff, 4, "Note Off", 61, 0},
    {"control change", {0xBF, 7, 127}, Kind::ControlChange, 16, "CC", 7, 127},
    {"polyphonic aftertouch is traced",
     {0xA1, 62, 33},
     Kind::PolyAftertouch,
     2,
     "Aftertouch",
     62,
     33},
    {"channel pressure is two bytes", {0xD2, 90}, Kind::ChannelPressure, 3, "Pressure", 0, 90},
    {"pitch bend is neither dispatched nor traced", {0xE0, 0, 64}, Kind::Other, 0, nullptr, 0, 0},
    {"program change is ignored", {0xC0, 5}, Kind::Other, 0, nullptr, 0, 0},
    {"system messages are ignored", {0xF8}, Kind::Other, 0, nullptr, 0, 0},
    {"a truncated note-on is ignored", {0x90, 60}, Kind::Other, 0, nullptr, 0, 0},
    {"a lone data byte is ignored", {0x40}, Kind::Other, 0, nullptr, 0, 0},
    {"an empty message is ignored", {}, Kind::Other, 0, nullptr, 0, 0},
};

TEST(IncomingMessage, sortsAndTracesEachKindOfMessage) {
    for (const ParseCase& c : kCases) {
        const IncomingMessage message = IncomingMessage::parse(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(message.kind, c.kind) << c.what;
        if (c.kind != Kind::Other) {
            EXPECT_EQ(message.channel, c.channel) << c.what;
        }
        const TraceFields trace = traceFieldsOf(message);
        if (c.traceType == nullptr) {
            EXPECT_EQ(trace.type, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(trace.type, nullptr) << c.what;
        EXPECT_EQ(std::string(trace.type), c.traceType) << c.what;
        EXPECT_EQ(trace.number, c.traceNumber) << c.what;
        EXPECT_EQ(trace.value, c.traceValue) << c.what;
    }
}

}  // namespace
}  // namespace padchorus

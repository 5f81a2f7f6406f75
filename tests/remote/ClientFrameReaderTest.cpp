#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/ClientFrameReader.h"

namespace padchorus {
namespace {

constexpr uint64_t kLimit = 100000;
constexpr uint16_t kFine = 0;
constexpr uint16_t kProtocolError = ClientFrameReader::kCloseProtocolError;

enum Opcode : unsigned {
    kContinuation = 0x0,
    kText = 0x1,
    kBinary = 0x2,
    kClose = 0x8,
    kPing = 0x9,
    kPong = 0xa,
};

struct Shape {
    unsigned opcode = kText;
    bool fin = true;
    bool masked = true;
    // The length in a longer form than needed: 2 or 8 extended bytes.
    unsigned forcedLengthBytes = 0;
    unsigned char firstByteExtra = 0;
};

void appendLength(std::string& bytes, uint64_t length, unsigned lengthBytes) {
    for (int shift = 8 * static_cast<int>(lengthBytes) - 8; shift >= 0; shift -= 8) {
        bytes += static_cast<char>(length >> shift);
    }
}

// A client frame as the wire carries it, its payload masked with a fixed key.
std::string frame(const std::string& payload, Shape shape = {}) {
    std::string bytes;
    bytes += static_cast<char>((shape.fin ? 0x80 : 0) | shape.firstByteExtra | shape.opcode);
    const unsigned maskBit = shape.masked ? 0x80 : 0;
    const uint64_t length = payload.size();
    unsigned lengthBytes = shape.forcedLengthBytes;
    if (lengthBytes == 0) lengthBytes = length < 126 ? 0 : length < 65536 ? 2 : 8;
    if (lengthBytes == 0) {
        bytes += static_cast<char>(maskBit | length);
    } else {
        bytes += static_cast<char>(maskBit | (lengthBytes == 2 ? 126 : 127));
        appendLength(bytes, length, lengthBytes);
    }
    const std::string key = "\x5a\x01\xc3\x7e";
    if (!shape.masked) return bytes + payload;
    bytes += key;
    for (size_t i = 0; i < payload.size(); ++i) bytes += static_cast<char>(payload[i] ^ key[i % 4]);
    return bytes;
}

// A masked text frame's header claiming a 64-bit length, with nothing after it.
std::string headerClaiming(uint64_t length) {
    std::string bytes = "\x81\xff";
    appendLength(bytes, length, 8);
    return bytes + "\x11\x22\x33\x44";
}

std::string text(size_t size) {
    std::string made;
    for (size_t i = 0; i < size; ++i) made += static_cast<char>('a' + i % 26);
    return made;
}

// What the reader handed on, one line each.
class Recorder : public ClientFrameReader::Handler {
public:
    std::vector<std::string> events;

    void textReceived(std::string message) override {
        events.push_back("text " + std::to_string(message.size()) + " " + message.substr(0, 12));
    }
    void binaryReceived() override { events.push_back("binary"); }
    void pingReceived(const std::string& payload) override { events.push_back("ping " + payload); }
    void pongReceived() override { events.push_back("pong"); }
    void closeReceived() override { events.push_back("close"); }
};

struct Case {
    const char* what;
    std::vector<std::string> frames;
    std::vector<std::string> events;
    uint16_t closeCode;
};

std::string textEvent(const std::string& message) {
    return "text " + std::to_string(message.size()) + " " + message.substr(0, 12);
}

std::vector<Case> cases() {
    const std::string small = "{\"request\":1}";
    const std::string large = text(70000);
    const std::string sixteen = text(300);
    return {
        {"every length form at its edges",
         {frame(""), frame(text(125)), frame(text(126)), frame(text(65535)), frame(text(65536))},
         {textEvent(""), textEvent(text(125)), textEvent(text(126)), textEvent(text(65535)),
          textEvent(text(65536))},
         kFine},
        {"a fragmented message with control frames between its pieces",
         {frame(large.substr(0, 10), {kText, false}), frame("are you there", {kPing}),
          frame(large.substr(10, 300), {kContinuation, false}), frame("", {kPong}),
          frame(large.substr(310), {kContinuation}), frame(small)},
         {"ping are you there", "pong", textEvent(large), textEvent(small)},
         kFine},
        {"text in UTF-8 split between pieces, a binary message and a close",
         {frame("caf\xc3", {kText, false}), frame("\xa9", {kContinuation}),
          frame("\x01\x02", {kBinary}), frame("\x03\xe8", {kClose}), frame(small)},
         {textEvent("caf\xc3\xa9"), "binary", "close"},
         kFine},
        {"an unmasked frame after good ones",
         {frame(small), frame(small, {kText, true, false}), frame(small)},
         {textEvent(small)},
         kProtocolError},
        {"an unmasked ping between the pieces of a message",
         {frame(large.substr(0, 10), {kText, false}), frame("x", {kPing, true, false}),
          frame(large.substr(10), {kContinuation})},
         {},
         kProtocolError},
        {"an unmasked frame with a 64-bit length",
         {frame(large, {kText, true, false})},
         {},
         kProtocolError},
        {"a 16-bit length where one byte would do",
         {frame(small, {kText, true, true, 2})},
         {},
         kProtocolError},
        {"a 64-bit length where 16 bits would do",
         {frame(sixteen, {kText, true, true, 8})},
         {},
         kProtocolError},
        {"reserved bits", {frame(small, {kText, true, true, 0, 0x40})}, {}, kProtocolError},
        {"an unknown opcode", {frame(small, {0x3})}, {}, kProtocolError},
        {"a control frame in pieces", {frame("x", {kPing, false})}, {}, kProtocolError},
        {"a control frame longer than 125 bytes", {frame(text(126), {kPing})}, {}, kProtocolError},
        {"a continuation with no message begun",
         {frame(small, {kContinuation})},
         {},
         kProtocolError},
        {"a new message before the last one ended",
         {frame(small, {kText, false}), frame(small)},
         {},
         kProtocolError},
        {"a message that grows past the limit in pieces",
         {frame(text(60000), {kText, false}), frame(text(40001), {kContinuation})},
         {},
         ClientFrameReader::kCloseTooBig},
        {"a frame that claims a terabyte",
         {frame(small), headerClaiming(uint64_t{1} << 40)},
         {textEvent(small)},
         ClientFrameReader::kCloseTooBig},
        {"a length with its top bit set",
         {headerClaiming(uint64_t{1} << 63)},
         {},
         ClientFrameReader::kCloseTooBig},
        {"text that is not UTF-8", {frame("\xc3\x28")}, {}, ClientFrameReader::kCloseInvalidText},
        {"an encoded surrogate", {frame("\xed\xa0\x80")}, {}, ClientFrameReader::kCloseInvalidText},
        {"an overlong slash", {frame("\xc0\xaf")}, {}, ClientFrameReader::kCloseInvalidText},
    };
}

struct Outcome {
    std::vector<std::string> events;
    uint16_t closeCode = 0;
};

Outcome readInPieces(const std::string& stream, const std::vector<size_t>& cuts) {
    Recorder recorder;
    ClientFrameReader reader(recorder, kLimit);
    size_t from = 0;
    for (const size_t cut : cuts) {
        reader.feed(stream.data() + from, cut - from);
        from = cut;
    }
    reader.feed(stream.data() + from, stream.size() - from);
    return {recorder.events, reader.closeCode()};
}

// Every place that can matter: each byte of every frame's header and the start of its
// payload, and a spread of places inside long payloads.
std::vector<size_t> splitPoints(const Case& test) {
    std::vector<size_t> points;
    size_t start = 0;
    for (const std::string& bytes : test.frames) {
        for (size_t i = 0; i <= std::min<size_t>(bytes.size(), 20); ++i)
            points.push_back(start + i);
        for (size_t i = 20; i < bytes.size(); i += 997) points.push_back(start + i);
        start += bytes.size();
    }
    points.push_back(start);
    return points;
}

std::string streamOf(const Case& test) {
    std::string stream;
    for (const std::string& bytes : test.frames) stream += bytes;
    return stream;
}

TEST(ClientFrameReader, handsOnTheSameWhereverTheStreamIsSplit) {
    for (const Case& test : cases()) {
        SCOPED_TRACE(test.what);
        const std::string stream = streamOf(test);
        for (const size_t split : splitPoints(test)) {
            const Outcome outcome = readInPieces(stream, {split});
            ASSERT_EQ(outcome.events, test.events) << "split at " << split;
            ASSERT_EQ(outcome.closeCode, test.closeCode) << "split at " << split;
        }
    }
}

TEST(ClientFrameReader, handsOnTheSameWhenBytesComeOneAtATime) {
    for (const Case& test : cases()) {
        SCOPED_TRACE(test.what);
        const std::string stream = streamOf(test);
        std::vector<size_t> everyByte(stream.size());
        for (size_t i = 0; i < stream.size(); ++i) everyByte[i] = i;
        const Outcome outcome = readInPieces(stream, everyByte);
        EXPECT_EQ(outcome.events, test.events);
        EXPECT_EQ(outcome.closeCode, test.closeCode);
    }
}

TEST(ClientFrameReader, namesTheFaultAndTakesNothingAfterIt) {
    Recorder recorder;
    ClientFrameReader reader(recorder, kLimit);
    const std::string unmasked = frame("{}", {kText, true, false});
    EXPECT_FALSE(reader.feed(unmasked.data(), unmasked.size()));
    EXPECT_STREQ(reader.problem(), "sent a WebSocket frame that was not masked");
    const std::string good = frame("{}");
    EXPECT_FALSE(reader.feed(good.data(), good.size()));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(ClientFrameReader, readsNothingAfterTheBrowsersClose) {
    Recorder recorder;
    ClientFrameReader reader(recorder, kLimit);
    const std::string stream = frame("", {kClose}) + frame("{}");
    EXPECT_TRUE(reader.feed(stream.data(), stream.size()));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"close"});
}

}  // namespace
}  // namespace padchorus

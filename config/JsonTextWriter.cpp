#include "JsonTextWriter.h"

#include <array>
#include <utility>

namespace padchorus {

namespace {

enum ByteClass : uint8_t { kPlain, kShortEscape, kHexEscape, kMultiByte };

constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte >= 0x80) {
            classes[byte] = kMultiByte;
        } else if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\t' || byte == '\n' ||
                   byte == '\f' || byte == '\r') {
            classes[byte] = kShortEscape;
        } else if (byte < 0x20) {
            classes[byte] = kHexEscape;
        } else {
            classes[byte] = kPlain;
        }
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = makeByteClasses();

char shortEscapeLetter(uint8_t byte) {
    switch (byte) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return static_cast<char>(byte);
    }
}

void appendHexEscape(std::string& out, uint8_t byte) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes a lead byte announces, or 0 when it cannot start a sequence (a continuation byte, an
// overlong C0/C1, or beyond U+10FFFF).
size_t sequenceLength(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte's range is narrower after some leads: no overlong forms, no surrogates, no
// code point above U+10FFFF.
bool secondByteFits(uint8_t lead, uint8_t second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return isContinuation(second);
    }
}

// How many bytes at text[0..available) form one valid sequence (the whole sequence is
// returned), or, negated, how many to drop: a broken sequence is dropped up to the byte that
// broke it, which may start the next one.
ptrdiff_t validSequenceOrDrop(const uint8_t* text, size_t available) {
    const size_t length = sequenceLength(text[0]);
    if (length == 0) return -1;
    for (size_t i = 1; i < length; ++i) {
        const bool fits =
            i < available && (i == 1 ? secondByteFits(text[0], text[1]) : isContinuation(text[i]));
        if (!fits) return -static_cast<ptrdiff_t>(i);
    }
    return static_cast<ptrdiff_t>(length);
}

}  // namespace

void appendEscapedJsonString(std::string& out, const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length) {
        size_t runEnd = i;
        while (runEnd < length && kByteClasses[bytes[runEnd]] == kPlain) ++runEnd;
        out.append(text + i, runEnd - i);
        i = runEnd;
        if (i == length) break;
        const uint8_t byte = bytes[i];
        switch (kByteClasses[byte]) {
            case kShortEscape:
                out += '\\';
                out += shortEscapeLetter(byte);
                ++i;
                break;
            case kHexEscape:
                appendHexEscape(out, byte);
                ++i;
                break;
            default: {
                const ptrdiff_t sequence = validSequenceOrDrop(bytes + i, length - i);
                if (sequence > 0) out.append(text + i, static_cast<size_t>(sequence));
                i += static_cast<size_t>(sequence > 0 ? sequence : -sequence);
                break;
            }
        }
    }
}

JsonTextWriter::JsonTextWriter(int indent, size_t expectedSize) : indent_(indent) {
    text_.reserve(expectedSize);
}

void JsonTextWriter::newLine(int depth) {
    text_ += '\n';
    text_.append(static_cast<size_t>(depth * indent_), ' ');
}

void JsonTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0) return;
    if (!containerEmpty_[depth_ - 1]) text_ += ',';
    containerEmpty_[depth_ - 1] = false;
    if (indent_ > 0) newLine(depth_);
}

void JsonTextWriter::key(const char* name) {
    beforeValue();
    text_ += '"';
    text_ += name;
    text_ += indent_ > 0 ? "\": " : "\":";
    afterKey_ = true;
}

void JsonTextWriter::beginObject() {
    beforeValue();
    text_ += '{';
    containerEmpty_[depth_++] = true;
}

void JsonTextWriter::beginArray() {
    beforeValue();
    text_ += '[';
    containerEmpty_[depth_++] = true;
}

void JsonTextWriter::closeContainer(char bracket) {
    --depth_;
    if (indent_ > 0 && !containerEmpty_[depth_]) newLine(depth_);
    text_ += bracket;
}

void JsonTextWriter::endObject() {
    closeContainer('}');
}

void JsonTextWriter::endArray() {
    closeContainer(']');
}

void JsonTextWriter::integer(int64_t value) {
    beforeValue();
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    // Negating the magnitude as unsigned keeps INT64_MIN defined.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--start = '-';
    text_.append(start, static_cast<size_t>(end - start));
}

void JsonTextWriter::boolean(bool value) {
    beforeValue();
    text_ += value ? "true" : "false";
}

void JsonTextWriter::string(const char* text, size_t length) {
    beforeValue();
    text_ += '"';
    appendEscapedJsonString(text_, text, length);
    text_ += '"';
}

void JsonTextWriter::plainString(const char* text) {
    beforeValue();
    text_ += '"';
    text_ += text;
    text_ += '"';
}

std::string JsonTextWriter::take() {
    depth_ = 0;
    afterKey_ = false;
    return std::move(text_);
}

}  // namespace padchorus

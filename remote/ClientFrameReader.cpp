#include "ClientFrameReader.h"

#include <algorithm>

namespace padchorus {

namespace {

constexpr unsigned char kFinalBit = 0x80;
constexpr unsigned char kReservedBits = 0x70;
constexpr unsigned char kOpcodeBits = 0x0f;
constexpr unsigned char kMaskBit = 0x80;
constexpr unsigned char kLengthBits = 0x7f;
constexpr unsigned kSixteenBitLength = 126;
constexpr unsigned kSixtyFourBitLength = 127;

constexpr unsigned kContinuation = 0x0;
constexpr unsigned kText = 0x1;
constexpr unsigned kBinary = 0x2;
constexpr unsigned kClose = 0x8;
constexpr unsigned kPing = 0x9;
constexpr unsigned kPong = 0xa;

bool isControl(unsigned opcode) {
    return (opcode & 0x8) != 0;
}

bool isKnown(unsigned opcode) {
    return opcode == kContinuation || opcode == kText || opcode == kBinary || opcode == kClose ||
           opcode == kPing || opcode == kPong;
}

// How many continuation bytes follow a lead byte, and the smallest code point it may start;
// -1 for a byte that cannot lead.
int continuationBytes(unsigned char lead, uint32_t* smallest) {
    if (lead < 0x80) return 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        *smallest = 0x80;
        return 1;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        *smallest = 0x800;
        return 2;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        *smallest = 0x10000;
        return 3;
    }
    return -1;
}

}  // namespace

bool isUtf8(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at++]);
        uint32_t smallest = 0;
        const int following = continuationBytes(lead, &smallest);
        if (following < 0 || text.size() - at < static_cast<size_t>(following)) return false;
        uint32_t codePoint = lead & (0x7f >> following);
        for (int i = 0; i < following; ++i) {
            const auto byte = static_cast<unsigned char>(text[at++]);
            if ((byte & 0xc0) != 0x80) return false;
            codePoint = (codePoint << 6) | (byte & 0x3f);
        }
        if (codePoint < smallest && following > 0) return false;
        if (codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return false;
    }
    return true;
}

ClientFrameReader::ClientFrameReader(Handler& handler, uint64_t maxMessageBytes)
    : handler_(handler), maxMessageBytes_(maxMessageBytes) {}

bool ClientFrameReader::feed(const char* data, size_t size) {
    size_t at = 0;
    while (at < size && !failed() && !closed_) {
        if (step_ == Step::Payload) {
            at += readPayload(data + at, size - at);
        } else if (readHeaderByte(static_cast<unsigned char>(data[at]))) {
            ++at;
        }
    }
    return !failed();
}

bool ClientFrameReader::readHeaderByte(unsigned char byte) {
    switch (step_) {
        case Step::Opcode:
            return readOpcode(byte);
        case Step::Length:
            return readLength(byte);
        case Step::ExtendedLength:
            length_ = (length_ << 8) | byte;
            return --lengthBytes_ > 0 || lengthRead();
        case Step::MaskKey:
            mask_[maskBytes_++] = byte;
            if (maskBytes_ == mask_.size()) {
                left_ = length_;
                payloadRead_ = 0;
                step_ = Step::Payload;
                if (left_ == 0) frameRead();
            }
            return true;
        case Step::Payload:
            break;
    }
    return true;
}

bool ClientFrameReader::readOpcode(unsigned char byte) {
    final_ = (byte & kFinalBit) != 0;
    opcode_ = byte & kOpcodeBits;
    if ((byte & kReservedBits) != 0) {
        return fail(kCloseProtocolError, "sent a WebSocket frame with reserved bits set");
    }
    if (!isKnown(opcode_)) {
        return fail(kCloseProtocolError, "sent a WebSocket frame of an unknown kind");
    }
    if (isControl(opcode_) && !final_) {
        return fail(kCloseProtocolError, "sent a WebSocket control frame in pieces");
    }
    if (opcode_ == kContinuation && messageOpcode_ == 0) {
        return fail(kCloseProtocolError, "continued a WebSocket message it never began");
    }
    if ((opcode_ == kText || opcode_ == kBinary) && messageOpcode_ != 0) {
        return fail(kCloseProtocolError, "began a WebSocket message before ending the last one");
    }
    step_ = Step::Length;
    return true;
}

bool ClientFrameReader::readLength(unsigned char byte) {
    if ((byte & kMaskBit) == 0) {
        return fail(kCloseProtocolError, "sent a WebSocket frame that was not masked");
    }
    const unsigned length = byte & kLengthBits;
    if (length == kSixteenBitLength || length == kSixtyFourBitLength) {
        if (isControl(opcode_)) {
            return fail(kCloseProtocolError, "sent a WebSocket control frame that was too long");
        }
        lengthBytes_ = length == kSixteenBitLength ? 2 : 8;
        lengthForm_ = lengthBytes_;
        length_ = 0;
        step_ = Step::ExtendedLength;
        return true;
    }
    lengthForm_ = 0;
    length_ = length;
    return lengthRead();
}

bool ClientFrameReader::lengthRead() {
    const bool shortest =
        lengthForm_ == 0 || (lengthForm_ == 2 ? length_ >= kSixteenBitLength : length_ > 0xffff);
    if (!shortest) {
        return fail(kCloseProtocolError, "sent a WebSocket length in a longer form than needed");
    }
    if (!isControl(opcode_) && length_ > maxMessageBytes_ - message_.size()) {
        return fail(kCloseTooBig, "sent a WebSocket message larger than the limit");
    }
    maskBytes_ = 0;
    step_ = Step::MaskKey;
    return true;
}

size_t ClientFrameReader::readPayload(const char* data, size_t size) {
    const auto taken = static_cast<size_t>(std::min<uint64_t>(left_, size));
    std::string& payload = isControl(opcode_) ? control_ : message_;
    const size_t start = payload.size();
    payload.append(data, taken);
    for (size_t i = 0; i < taken; ++i) {
        payload[start + i] = static_cast<char>(payload[start + i] ^ mask_[(payloadRead_ + i) % 4]);
    }
    payloadRead_ += taken;
    left_ -= taken;
    if (left_ == 0) frameRead();
    return taken;
}

void ClientFrameReader::frameRead() {
    step_ = Step::Opcode;
    if (isControl(opcode_)) {
        controlFrameRead();
    } else {
        dataFrameRead();
    }
}

void ClientFrameReader::controlFrameRead() {
    const std::string payload = std::move(control_);
    control_.clear();
    if (opcode_ == kPing) {
        handler_.pingReceived(payload);
    } else if (opcode_ == kPong) {
        handler_.pongReceived();
    } else {
        closed_ = true;
        handler_.closeReceived();
    }
}

void ClientFrameReader::dataFrameRead() {
    if (opcode_ != kContinuation) messageOpcode_ = opcode_;
    if (!final_) return;
    const unsigned kind = messageOpcode_;
    messageOpcode_ = 0;
    std::string message = std::move(message_);
    message_.clear();
    if (kind == kBinary) {
        handler_.binaryReceived();
    } else if (!isUtf8(message)) {
        fail(kCloseInvalidText, "sent WebSocket text that is not UTF-8");
    } else {
        handler_.textReceived(std::move(message));
    }
}

bool ClientFrameReader::fail(uint16_t code, const char* problem) {
    closeCode_ = code;
    problem_ = problem;
    return false;
}

}  // namespace padchorus

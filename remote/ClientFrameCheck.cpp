#include "ClientFrameCheck.h"

#include <algorithm>

namespace padchorus {

namespace {

constexpr unsigned char kMaskBit = 0x80;
constexpr unsigned char kLengthBits = 0x7f;
constexpr uint64_t kMaskKeyBytes = 4;

}  // namespace

bool ClientFrameCheck::feed(const char* data, size_t size) {
    size_t at = 0;
    while (at < size && !unmasked_) {
        const auto byte = static_cast<unsigned char>(data[at]);
        switch (step_) {
            case Step::FirstByte:
                step_ = Step::LengthByte;
                ++at;
                break;
            case Step::LengthByte: {
                ++at;
                if ((byte & kMaskBit) == 0) {
                    unmasked_ = true;
                    break;
                }
                const unsigned length = byte & kLengthBits;
                length_ = length < 126 ? length : 0;
                left_ = length == 126 ? 2 : length == 127 ? 8 : 0;
                step_ = left_ > 0 ? Step::ExtendedLength : Step::MaskKey;
                if (step_ == Step::MaskKey) left_ = kMaskKeyBytes;
                break;
            }
            case Step::ExtendedLength:
                length_ = (length_ << 8) | byte;
                ++at;
                if (--left_ == 0) {
                    step_ = Step::MaskKey;
                    left_ = kMaskKeyBytes;
                }
                break;
            case Step::MaskKey:
                ++at;
                if (--left_ == 0) startPayload();
                break;
            case Step::Payload: {
                const uint64_t taken = std::min<uint64_t>(left_, size - at);
                at += static_cast<size_t>(taken);
                left_ -= taken;
                if (left_ == 0) step_ = Step::FirstByte;
                break;
            }
        }
    }
    return !unmasked_;
}

void ClientFrameCheck::startPayload() {
    left_ = length_;
    step_ = left_ > 0 ? Step::Payload : Step::FirstByte;
}

}  // namespace padchorus

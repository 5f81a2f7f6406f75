#pragma once

#include <cstddef>
#include <cstdint>

namespace padchorus {

// Follows the WebSocket frames a browser sends, in pieces as they arrive, only far enough to
// see each frame's mask bit: a client must mask every frame it sends, and a server must close
// the connection on one that is not masked. Plain C++, no allocation.
class ClientFrameCheck {
public:
    // False from the first unmasked frame on.
    bool feed(const char* data, size_t size);

private:
    enum class Step { FirstByte, LengthByte, ExtendedLength, MaskKey, Payload };

    void startPayload();

    Step step_ = Step::FirstByte;
    uint64_t length_ = 0;
    uint64_t left_ = 0;
    bool unmasked_ = false;
};

}  // namespace padchorus

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace padchorus {

// Reads the WebSocket frames a browser sends, in whatever pieces they arrive, and hands on
// whole messages and control frames. It follows the whole framing itself (7-, 16- and 64-bit
// lengths, masks, fragmented messages with control frames between their pieces) and judges
// each frame by its header before any of its payload is taken: a client must mask every frame
// (a server closes the connection on one that is not masked, with close code 1002), use the
// shortest length form, no reserved bit or opcode, and keep control frames whole and short; a
// message may not grow beyond the limit (1009), and text must be UTF-8 (1007). After the first
// fault nothing more is handed on. Plain C++; a message is gathered up to the limit.
class ClientFrameReader {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void textReceived(std::string text) = 0;
        virtual void binaryReceived() = 0;
        virtual void pingReceived(const std::string& payload) = 0;
        virtual void pongReceived() = 0;
        // The browser closes the connection; nothing after it is read.
        virtual void closeReceived() = 0;
    };

    static constexpr uint16_t kCloseProtocolError = 1002;
    static constexpr uint16_t kCloseInvalidText = 1007;
    static constexpr uint16_t kCloseTooBig = 1009;

    ClientFrameReader(Handler& handler, uint64_t maxMessageBytes);

    // False once the stream has broken a rule; closeCode and problem say which. The handler is
    // called for each whole message or control frame, in order, as the bytes complete it.
    bool feed(const char* data, size_t size);

    bool failed() const { return closeCode_ != 0; }
    // 0 while nothing is wrong.
    uint16_t closeCode() const { return closeCode_; }
    // What the browser did, for the log: "sent a WebSocket frame that was not masked".
    const char* problem() const { return problem_; }

private:
    enum class Step { Opcode, Length, ExtendedLength, MaskKey, Payload };

    bool readHeaderByte(unsigned char byte);
    bool readOpcode(unsigned char byte);
    bool readLength(unsigned char byte);
    bool lengthRead();
    size_t readPayload(const char* data, size_t size);
    void frameRead();
    void controlFrameRead();
    void dataFrameRead();
    bool fail(uint16_t code, const char* problem);

    Handler& handler_;
    uint64_t maxMessageBytes_;
    Step step_ = Step::Opcode;
    unsigned opcode_ = 0;
    bool final_ = false;
    // The opcode of the message whose pieces are arriving, or 0 between messages.
    unsigned messageOpcode_ = 0;
    unsigned lengthBytes_ = 0;
    // The extended length's bytes (2 or 8), 0 for a length in the header byte.
    unsigned lengthForm_ = 0;
    uint64_t length_ = 0;
    uint64_t left_ = 0;
    std::array<unsigned char, 4> mask_{};
    unsigned maskBytes_ = 0;
    uint64_t payloadRead_ = 0;
    std::string message_;
    std::string control_;
    bool closed_ = false;
    uint16_t closeCode_ = 0;
    const char* problem_ = "";
};

// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF.
bool isUtf8(const std::string& text);

}  // namespace padchorus

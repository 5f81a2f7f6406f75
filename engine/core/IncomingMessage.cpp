#include "IncomingMessage.h"

namespace padchorus {

namespace {

using Kind = IncomingMessage::Kind;

size_t dataBytesFor(Kind kind) {
    return kind == Kind::ChannelPressure ? 1 : kind == Kind::Other ? 0 : 2;
}

Kind kindOf(uint8_t status, uint8_t velocity) {
    switch (status & 0xF0) {
        case 0x90:
            return velocity > 0 ? Kind::NoteOn : Kind::NoteOff;
        case 0x80:
            return Kind::NoteOff;
        case 0xB0:
            return Kind::ControlChange;
        case 0xA0:
            return Kind::PolyAftertouch;
        case 0xD0:
            return Kind::ChannelPressure;
        default:
            return Kind::Other;
    }
}

}  // namespace

IncomingMessage IncomingMessage::parse(const uint8_t* bytes, size_t size) {
    IncomingMessage message;
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return message;
    const Kind kind = kindOf(bytes[0], size > 2 ? bytes[2] : 0);
    if (kind == Kind::Other || size < 1 + dataBytesFor(kind)) return message;
    message.kind = kind;
    message.channel = static_cast<uint8_t>((bytes[0] & 0x0F) + 1);
    message.data1 = bytes[1] & 0x7F;
    if (dataBytesFor(kind) == 2 && kind != Kind::NoteOff) message.data2 = bytes[2] & 0x7F;
    return message;
}

TraceFields traceFieldsOf(const IncomingMessage& message) {
    switch (message.kind) {
        case Kind::NoteOn:
            return {"Note On", message.data1, message.data2};
        case Kind::NoteOff:
            return {"Note Off", message.data1, 0};
        case Kind::ControlChange:
            return {"CC", message.data1, message.data2};
        case Kind::PolyAftertouch:
            return {"Aftertouch", message.data1, message.data2};
        case Kind::ChannelPressure:
            return {"Pressure", 0, message.data1};
        case Kind::Other:
            break;
    }
    return {};
}

}  // namespace padchorus

#include "EventText.h"

#include <cstdio>

namespace padchorus {

namespace {

struct Field {
    std::string text;
    bool quoted = false;
};

struct EventShape {
    const char* word;
    InputEvent::Kind kind;
    uint8_t status;     // channel-message status with channel 0
    int dataFields;     // required data bytes after the channel
    bool optionalData;  // a note-off's release velocity may be left out
};

using Kind = InputEvent::Kind;

constexpr EventShape kShapes[] = {
    {"on", Kind::Midi, 0x90, 2, false},        {"off", Kind::Midi, 0x80, 1, true},
    {"cc", Kind::Midi, 0xB0, 2, false},        {"pressure", Kind::Midi, 0xD0, 1, false},
    {"polytouch", Kind::Midi, 0xA0, 2, false}, {"pad", Kind::Pad, 0, 0, false},
    {"panic", Kind::Panic, 0, 0, false},       {"config", Kind::ConfigChange, 0, 0, false},
};

class LineReader {
public:
    LineReader(const std::string& fileName, size_t lineNumber)
        : fileName_(fileName), lineNumber_(lineNumber) {}

    [[noreturn]] void fail(const std::string& message) const {
        throw InputError(fileName_ + ": line " + std::to_string(lineNumber_) + ": " + message);
    }

    std::vector<Field> split(const std::string& line) const {
        std::vector<Field> fields;
        size_t i = 0;
        while (true) {
            while (i < line.size() && isBlank(line[i])) ++i;
            if (i >= line.size()) return fields;
            if (line[i] == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) fail("unterminated quoted device name");
                fields.push_back({line.substr(i + 1, close - i - 1), true});
                i = close + 1;
                if (i < line.size() && !isBlank(line[i])) fail("missing space after quoted name");
            } else {
                size_t end = i;
                while (end < line.size() && !isBlank(line[end])) ++end;
                fields.push_back({line.substr(i, end - i), false});
                i = end;
            }
        }
    }

    uint32_t number(const Field& field, const char* what, uint32_t low, uint32_t high) const {
        const std::string& text = field.text;
        bool digits = !field.quoted && !text.empty() && text.size() <= 10;
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        if (!digits) fail(std::string(what) + " \"" + text + "\" is not a number");
        unsigned long long value = std::stoull(text);
        if (value < low || value > high) {
            fail(std::string(what) + " " + text + " is out of range " + std::to_string(low) + "-" +
                 std::to_string(high));
        }
        return static_cast<uint32_t>(value);
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    const std::string& fileName_;
    size_t lineNumber_;
};

const EventShape* findShape(const std::string& word) {
    for (const EventShape& shape : kShapes) {
        if (word == shape.word) return &shape;
    }
    return nullptr;
}

const char* dataFieldName(uint8_t status, int index) {
    switch (status) {
        case 0x90:
        case 0x80:
            return index == 0 ? "note" : "velocity";
        case 0xB0:
            return index == 0 ? "controller" : "value";
        case 0xA0:
            return index == 0 ? "note" : "value";
        default:
            return "value";
    }
}

void readChannelMessage(const LineReader& reader, const EventShape& shape,
                        const std::vector<Field>& fields, InputEvent& event) {
    size_t next = 2;
    auto require = [&](const char* what) -> const Field& {
        if (next >= fields.size()) reader.fail(std::string("missing ") + what);
        return fields[next++];
    };
    uint32_t channel = reader.number(require("channel"), "channel", 1, 16);
    event.bytes[0] = static_cast<uint8_t>(shape.status | (channel - 1));
    event.size = 1;
    for (int i = 0; i < shape.dataFields; ++i) {
        const char* what = dataFieldName(shape.status, i);
        event.bytes[event.size++] =
            static_cast<uint8_t>(reader.number(require(what), what, 0, 127));
    }
    if (shape.optionalData) {
        const char* what = dataFieldName(shape.status, shape.dataFields);
        bool present = next < fields.size() && !fields[next].quoted &&
                       fields[next].text.find_first_not_of("0123456789") == std::string::npos;
        event.bytes[event.size++] =
            present ? static_cast<uint8_t>(reader.number(fields[next++], what, 0, 127)) : 0;
    }
    if (next < fields.size()) {
        const Field& device = fields[next++];
        if (device.quoted || device.text != "-") event.device = device.text;
    }
    if (next < fields.size()) reader.fail("unexpected field \"" + fields[next].text + "\"");
}

void readCommand(const LineReader& reader, const EventShape& shape,
                 const std::vector<Field>& fields, InputEvent& event) {
    bool isPad = shape.kind == Kind::Pad;
    size_t expected = isPad ? 4 : 2;
    if (fields.size() < expected) {
        reader.fail(fields.size() == 2 ? "missing controller index" : "missing pad index");
    }
    if (fields.size() > expected) reader.fail("unexpected field \"" + fields[expected].text + "\"");
    event.kind = shape.kind;
    if (isPad) {
        event.controllerIndex =
            static_cast<int>(reader.number(fields[2], "controller index", 0, INT32_MAX));
        event.padIndex = static_cast<int>(reader.number(fields[3], "pad index", 0, INT32_MAX));
    }
}

void readConfigChange(const LineReader& reader, const std::vector<Field>& fields,
                      InputEvent& event) {
    if (fields.size() < 3 || fields[2].text.empty()) reader.fail("missing configuration file");
    if (fields.size() > 3) reader.fail("unexpected field \"" + fields[3].text + "\"");
    event.kind = Kind::ConfigChange;
    event.configPath = fields[2].text;
}

void appendMessageLine(std::string& out, const SentMessage& message, const Rendering& rendering) {
    static const char* const kWords[] = {"on", "off", "cc", "pressure"};
    char numbers[64];
    if (message.kind == SentMessage::Kind::ChannelPressure) {
        std::snprintf(numbers, sizeof numbers, "%u pressure %u %u ", message.timeMs,
                      message.channel, message.data1);
    } else {
        std::snprintf(numbers, sizeof numbers, "%u %s %u %u %u ", message.timeMs,
                      kWords[static_cast<int>(message.kind)], message.channel, message.data1,
                      message.data2);
    }
    out += numbers;
    out += formatDeviceName(rendering.devices[message.device]);
    out += '\n';
}

}  // namespace

std::vector<InputEvent> readEventText(const std::string& text, const std::string& fileName) {
    std::vector<InputEvent> events;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    size_t lineStart = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t lineNumber = 1; lineStart < text.size(); ++lineNumber) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        LineReader reader(fileName, lineNumber);
        std::vector<Field> fields = reader.split(line);
        if (fields.empty() || (!fields[0].quoted && fields[0].text[0] == '#')) continue;

        InputEvent event;
        event.timeMs = reader.number(fields[0], "time", 0, kLatestTimeMs);
        if (!events.empty() && event.timeMs < events.back().timeMs) {
            reader.fail("time " + fields[0].text + " goes backwards (previous event at " +
                        std::to_string(events.back().timeMs) + ")");
        }
        if (fields.size() < 2) reader.fail("missing event word");
        const EventShape* shape = fields[1].quoted ? nullptr : findShape(fields[1].text);
        if (shape == nullptr) reader.fail("unknown event \"" + fields[1].text + "\"");
        if (shape->kind == Kind::Midi) {
            readChannelMessage(reader, *shape, fields, event);
        } else if (shape->kind == Kind::ConfigChange) {
            readConfigChange(reader, fields, event);
        } else {
            readCommand(reader, *shape, fields, event);
        }
        events.push_back(std::move(event));
    }
    return events;
}

std::string writeEventText(const Rendering& rendering) {
    std::string out;
    out.reserve(rendering.messages.size() * 20);
    for (const SentMessage& message : rendering.messages) {
        appendMessageLine(out, message, rendering);
    }
    return out;
}

std::string formatDeviceName(const std::string& name) {
    if (name.empty()) return "-";
    if (name.find_first_of(" \t") == std::string::npos) return name;
    return '"' + name + '"';
}

}  // namespace padchorus

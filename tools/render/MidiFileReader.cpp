#include <algorithm>
#include <cstdio>

#include "MidiFile.h"

namespace padchorus {

namespace {

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 bpm

struct TrackEvent {
    uint64_t tick;
    size_t offset;  // where the event starts in the file, for error messages
    uint8_t bytes[3];
    uint8_t size;
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

// Milliseconds per tick as a ratio, so that long files keep exact times. With ticks per quarter
// note the numerator follows the tempo; with SMPTE timing it is fixed.
struct Timing {
    bool followsTempo = true;
    uint64_t numerator = 0;
    uint64_t denominator = 1;
};

class ByteReader {
public:
    ByteReader(const std::string& bytes, const std::string& fileName)
        : bytes_(bytes), fileName_(fileName) {}

    [[noreturn]] void fail(size_t offset, const std::string& message) const {
        throw InputError(fileName_ + ": byte " + std::to_string(offset) + ": " + message);
    }

    size_t position() const { return position_; }
    void seek(size_t position) { position_ = position; }
    size_t remaining(size_t limit) const { return limit - position_; }

    uint8_t byte(size_t limit, const char* what) {
        if (position_ >= limit) fail(position_, std::string("truncated ") + what);
        return static_cast<uint8_t>(bytes_[position_++]);
    }

    uint32_t bigEndian(int count, size_t limit, const char* what) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | byte(limit, what);
        return value;
    }

    uint32_t variableLength(size_t limit, const char* what) {
        size_t start = position_;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = byte(limit, what);
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return value;
        }
        fail(start, std::string("malformed variable-length number in ") + what);
    }

    void skip(uint32_t count, size_t limit, const char* what) {
        if (count > remaining(limit)) fail(position_, std::string("truncated ") + what);
        position_ += count;
    }

    bool tagAt(const char* tag) const { return bytes_.compare(position_, 4, tag) == 0; }

private:
    const std::string& bytes_;
    const std::string& fileName_;
    size_t position_ = 0;
};

// units + ticks * perTick, held at UINT64_MAX instead of wrapping: such a time is rejected anyway.
uint64_t advance(uint64_t units, uint64_t ticks, uint64_t perTick) {
    if (ticks != 0 && (UINT64_MAX - units) / ticks < perTick) return UINT64_MAX;
    return units + ticks * perTick;
}

int dataBytesOf(uint8_t status) {
    uint8_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

class MidiFileParser {
public:
    MidiFileParser(const std::string& bytes, const std::string& fileName)
        : in_(bytes, fileName), fileSize_(bytes.size()) {}

    std::vector<InputEvent> parse() {
        uint16_t trackCount = readHeader();
        for (uint16_t track = 0; track < trackCount; ++track) readNextTrack(track, trackCount);
        std::stable_sort(events_.begin(), events_.end(),
                         [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
        std::stable_sort(
            tempos_.begin(), tempos_.end(),
            [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        return timedEvents();
    }

private:
    uint16_t readHeader() {
        if (!in_.tagAt("MThd")) in_.fail(0, "not a Standard MIDI File (no MThd header)");
        in_.skip(4, fileSize_, "header");
        uint32_t length = in_.bigEndian(4, fileSize_, "header");
        size_t headerStart = in_.position();
        if (length < 6) {
            in_.fail(headerStart - 4,
                     "header length " + std::to_string(length) + " is shorter than 6");
        }
        uint16_t format = static_cast<uint16_t>(in_.bigEndian(2, fileSize_, "header"));
        uint16_t trackCount = static_cast<uint16_t>(in_.bigEndian(2, fileSize_, "header"));
        uint16_t division = static_cast<uint16_t>(in_.bigEndian(2, fileSize_, "header"));
        if (format > 1) {
            in_.fail(headerStart, "format " + std::to_string(format) + " is not supported");
        }
        if (format == 0 && trackCount != 1) {
            in_.fail(headerStart + 2,
                     "format 0 file with " + std::to_string(trackCount) + " tracks");
        }
        readDivision(division, headerStart + 4);
        in_.seek(headerStart);
        in_.skip(length, fileSize_, "header");
        return trackCount;
    }

    void readDivision(uint16_t division, size_t offset) {
        if ((division & 0x8000) == 0) {
            if (division == 0) in_.fail(offset, "division of 0 ticks per quarter note");
            timing_ = {true, kDefaultTempo, uint64_t{division} * 1000};
            return;
        }
        int framesPerSecond = -static_cast<int8_t>(division >> 8);
        uint64_t ticksPerFrame = division & 0xFF;
        bool knownRate = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 ||
                         framesPerSecond == 30;
        if (!knownRate || ticksPerFrame == 0) in_.fail(offset, "malformed SMPTE division");
        // 29 stands for 29.97 frames per second (30 drop-frame).
        timing_ = framesPerSecond == 29
                      ? Timing{false, 1001, 30 * ticksPerFrame}
                      : Timing{false, 1000, uint64_t(framesPerSecond) * ticksPerFrame};
    }

    void readNextTrack(uint16_t track, uint16_t trackCount) {
        while (true) {
            if (in_.remaining(fileSize_) < 8) {
                in_.fail(in_.position(), "truncated: track " + std::to_string(track + 1) + " of " +
                                             std::to_string(trackCount) + " is missing");
            }
            bool isTrack = in_.tagAt("MTrk");
            in_.skip(4, fileSize_, "chunk header");
            uint32_t length = in_.bigEndian(4, fileSize_, "chunk header");
            size_t start = in_.position();
            if (length > in_.remaining(fileSize_)) in_.fail(start - 8, "truncated track chunk");
            // Chunks of unknown type are skipped, as readers of this format must.
            if (isTrack) readTrackEvents(start + length);
            in_.seek(start + length);
            if (isTrack) return;
        }
    }

    void readTrackEvents(size_t end) {
        uint64_t tick = 0;
        uint8_t runningStatus = 0;
        while (in_.position() < end) {
            tick += in_.variableLength(end, "delta time");
            size_t offset = in_.position();
            uint8_t first = in_.byte(end, "event");
            if (first == kMetaEvent) {
                if (!readMetaEvent(tick, end)) return;
            } else if (first == 0xF0 || first == 0xF7) {
                in_.skip(in_.variableLength(end, "system-exclusive event"), end,
                         "system-exclusive event");
            } else if (first >= 0xF0) {
                in_.fail(offset, "unexpected status byte " + hex(first));
            } else {
                readChannelMessage(first, runningStatus, tick, offset, end);
            }
        }
    }

    // Returns false at the end-of-track event.
    bool readMetaEvent(uint64_t tick, size_t end) {
        uint8_t type = in_.byte(end, "meta event");
        size_t lengthOffset = in_.position();
        uint32_t length = in_.variableLength(end, "meta event");
        if (type == kMetaEndOfTrack) return false;
        if (type != kMetaTempo) {
            in_.skip(length, end, "meta event");
            return true;
        }
        if (length != 3) in_.fail(lengthOffset, "malformed tempo event");
        uint32_t tempo = in_.bigEndian(3, end, "tempo event");
        if (tempo == 0) in_.fail(lengthOffset + 1, "tempo of 0 microseconds per quarter note");
        tempos_.push_back({tick, tempo});
        return true;
    }

    void readChannelMessage(uint8_t first, uint8_t& runningStatus, uint64_t tick, size_t offset,
                            size_t end) {
        TrackEvent event{tick, offset, {}, 0};
        uint8_t status = first;
        if (first < 0x80) {
            if (runningStatus == 0) in_.fail(offset, "data byte without a status byte");
            status = runningStatus;
            in_.seek(offset);
        }
        runningStatus = status;
        event.bytes[event.size++] = status;
        for (int i = 0; i < dataBytesOf(status); ++i) {
            size_t dataOffset = in_.position();
            uint8_t data = in_.byte(end, "channel message");
            if (data >= 0x80)
                in_.fail(dataOffset, "status byte " + hex(data) + " in place of data");
            event.bytes[event.size++] = data;
        }
        events_.push_back(event);
    }

    std::vector<InputEvent> timedEvents() const {
        std::vector<InputEvent> result;
        result.reserve(events_.size());
        uint64_t limit = uint64_t{kLatestTimeMs} * timing_.denominator + timing_.denominator / 2;
        uint64_t segmentTick = 0;
        uint64_t segmentUnits = 0;
        uint64_t numerator = timing_.numerator;
        size_t nextTempo = 0;
        for (const TrackEvent& event : events_) {
            while (timing_.followsTempo && nextTempo < tempos_.size() &&
                   tempos_[nextTempo].tick <= event.tick) {
                segmentUnits =
                    advance(segmentUnits, tempos_[nextTempo].tick - segmentTick, numerator);
                segmentTick = tempos_[nextTempo].tick;
                numerator = tempos_[nextTempo++].microsPerQuarter;
            }
            uint64_t units = advance(segmentUnits, event.tick - segmentTick, numerator);
            if (units >= limit) in_.fail(event.offset, "event time beyond the longest render");
            InputEvent input;
            input.timeMs =
                static_cast<uint32_t>((units + timing_.denominator / 2) / timing_.denominator);
            std::copy(event.bytes, event.bytes + event.size, input.bytes);
            input.size = event.size;
            result.push_back(std::move(input));
        }
        return result;
    }

    static std::string hex(uint8_t value) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return text;
    }

    ByteReader in_;
    size_t fileSize_;
    Timing timing_;
    std::vector<TrackEvent> events_;
    std::vector<TempoChange> tempos_;
};

}  // namespace

std::vector<InputEvent> readMidiFile(const std::string& bytes, const std::string& fileName) {
    return MidiFileParser(bytes, fileName).parse();
}

bool looksLikeMidiFile(const std::string& bytes) {
    return bytes.compare(0, 4, "MThd") == 0;
}

}  // namespace padchorus

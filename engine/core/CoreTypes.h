#pragma once

#include <cstdint>

#include "config/Config.h"

namespace padchorus {

// Source channel of a queued note that must not enter the active-note table.
constexpr uint8_t kUntrackedChannel = 254;
// Source note and channel of notes started by control changes: no pad release reaches them.
constexpr uint8_t kControlChangeSource = 255;

constexpr int kQueueSlots = 64;
constexpr int kActiveNoteSlots = 64;
constexpr int kStrumSlots = 7;
constexpr int kReleaseRequestSlots = 32;
constexpr int kZoneMemorySlots = 32;
constexpr int kChannels = 16;
constexpr int kNotes = 128;

constexpr uint32_t kPassthroughSafetyMs = 30000;
constexpr uint32_t kTriggeredPadLifeMs = 250;

// A list count read from the configuration, kept within its table: the reader keeps counts in
// range, but the core must not index past a table whatever it is given.
inline int clampedCount(int32_t count, int capacity) {
    if (count < 0) return 0;
    return count > capacity ? capacity : count;
}

inline int controllerCount(const Config& config) {
    return clampedCount(config.controllerCount, kMaxControllers);
}

struct QueuedNote {
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t outputChannel = 0;
    uint8_t sourceNote = 0;
    uint8_t sourceChannel = 0;
    DurationMode durationMode = DurationMode::PASSTHROUGH;
    uint8_t inUse = 0;
    const char* outputDevice = nullptr;
    // A CC-strum tone (source channel kUntrackedChannel) enters the active-note table when it
    // is sent, with this length, so that nothing can stop it before it has started.
    uint32_t sweepLengthMs = 0;
};

struct ZoneNoteSlot {
    uint8_t sourceNote = 0;
    uint8_t sentNote = 0;
    uint8_t inUse = 0;
};

struct ActiveNote {
    uint32_t endTime = 0;
    uint8_t note = 0;
    uint8_t channel = 0;
    uint8_t sourceNote = 0;
    uint8_t sourceChannel = 0;
    uint8_t active = 0;
    uint8_t endsOnRelease = 0;
    // Chord changes stop sounding GATE notes at once; no other note kind asks for that.
    uint8_t fromGateMode = 0;
    const char* outputDevice = nullptr;
    // Set by a release-all request: the next tick stops this note. Notes started after the
    // request (a hit in the same millisecond as a chord change) are not stopped.
    uint8_t stopRequested = 0;
};

struct ReleaseRequest {
    uint8_t sourceNote = 0;
    uint8_t sourceChannel = 0;
    uint8_t inUse = 0;
};

// A set of (source channel 1..16, source note) pairs as bits, cheap to clear on every tick.
// Channels outside 1..16 (untracked or control-change sources) are never members.
class SourceSet {
public:
    void add(uint8_t channel, uint8_t note) {
        if (channel >= 1 && channel <= kChannels) bits_[channel][(note & 127) >> 5] |= bit(note);
    }
    bool contains(uint8_t channel, uint8_t note) const {
        return channel >= 1 && channel <= kChannels &&
               (bits_[channel][(note & 127) >> 5] & bit(note));
    }

private:
    static uint32_t bit(uint8_t note) { return 1u << (note & 31); }
    uint32_t bits_[kChannels + 1][4] = {};
};

// A pad test has no note-off of its own; this stands in for the one a player would send.
struct PadTestRelease {
    uint32_t dueTime = 0;
    uint8_t controllerIndex = 0;
    uint8_t padIndex = 0;
    uint8_t sourceChannel = 0;
    uint8_t pending = 0;
};

constexpr int kPadTestReleaseSlots = 8;

struct StrumStep {
    uint32_t dueTime = 0;
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t outputChannel = 0;
    uint8_t sourceNote = 0;
    uint8_t sourceChannel = 0;
    DurationMode durationMode = DurationMode::PASSTHROUGH;
    uint8_t pending = 0;
    const char* outputDevice = nullptr;
};

inline bool isNoteCategory(ActionCategory category) {
    return category == ActionCategory::PADCHORUS || category == ActionCategory::NOTE_REMAP ||
           category == ActionCategory::CC_STRUM;
}

}  // namespace padchorus

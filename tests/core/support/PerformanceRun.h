#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "RandomPerformance.h"
#include "config/Config.h"

namespace padchorus::test {

// Something the player does outside MIDI input: the editor's pad test, the tray's panic, or
// a configuration saved from the editor while the music plays.
struct PerformanceAction {
    enum Kind { PadTest, Panic, Save };
    // What a saved document changes, against the performance's own configuration.
    enum SaveChange : uint8_t {
        SameDocument,
        StrumDelay,
        OutputChannel,
        PassthroughChannel,
        NoteDuration,
        kSaveChanges
    };
    uint32_t time;
    Kind kind;
    uint8_t controllerIndex = 0;
    uint8_t padIndex = 0;
    uint8_t saveChange = SameDocument;
    uint8_t saveValue = 0;
};

// The configuration a Save action sends: the performance's own with the action's change.
void applySave(Config& config, const PerformanceAction& save);

// One whole performance: the configuration, the input in time order, the editor's and tray's
// actions, and when the ending starts. The ending is worked out from the rest, so that a
// performance with events taken out still ends the way a player ends one: the looper stopped
// and cleared, a toggled latch switched off, an always-on latch's chord stopped with the
// panic (nothing else stops it), and ten seconds of silence.
struct Performance {
    Config config;
    std::vector<PerformanceEvent> events;
    std::vector<PerformanceAction> actions;
    uint32_t endingAt = 0;
    uint32_t randomSeed = 1;  // the core's random pad picks

    std::vector<PerformanceEvent> eventsWithEnding() const;
    std::vector<PerformanceAction> actionsWithEnding() const;
    // The time by which everything the performance started must have ended.
    uint32_t endTime() const;
};

// What the core sent for a performance, judged by a NoteStreamChecker.
struct PerformanceOutcome {
    std::vector<Sent> sent;
    std::vector<std::string> sounding;  // at the end
    std::vector<std::string> faults;
    int noteOns = 0;
    uint32_t simulatedMs = 0;

    bool failed() const { return !sounding.empty() || !faults.empty(); }
};

// Plays a performance as the host does: each millisecond its input, its actions, then one tick.
PerformanceOutcome playPerformance(const Performance& performance);

}  // namespace padchorus::test

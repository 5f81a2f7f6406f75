#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "NoteStreamChecker.h"
#include "RandomPerformance.h"

namespace padchorus::test {

// Plays a performance into an engine the way the host does: each millisecond its input
// messages, then one tick. Every send goes through a NoteStreamChecker, and every pad or
// connection hit must be heard: the tick after a hit sends at least as many note-ons on the
// hit's port and channel as the hit asked for (a strum asks for its first note only). A hit
// that came while chord keys were going up may wait for the chord change to settle: it must
// then start a note on its output within the longest wait, unless the chord ends meanwhile.
class PerformancePlayer {
public:
    PerformancePlayer(EngineState& engine, RecordingMidi& midi) : engine_(engine), midi_(midi) {}

    // Plays every event at its time after the current clock, ticking up to endTime after it.
    void play(const std::vector<PerformanceEvent>& events, uint32_t endTime);

    const NoteStreamChecker& checker() const { return checker_; }
    // One line per hit that was not heard in full.
    const std::vector<std::string>& lostHits() const { return lostHits_; }
    int hitsExpected() const { return hitsExpected_; }

private:
    using Output = std::pair<std::string, uint8_t>;  // port, channel
    struct LateHit {
        Output output;
        uint32_t deadline;
    };

    void dispatch(const PerformanceEvent& event);
    void expectHit(const PerformanceEvent& hit, std::map<Output, int>& expected);
    void expectNotes(const ControllerConfig& controller, int count,
                     std::map<Output, int>& expected);
    std::map<Output, int> expectedWithChordAfterTick();
    void settle(size_t firstSend);
    void settleLateHits(std::map<Output, int>& heard);

    EngineState& engine_;
    RecordingMidi& midi_;
    NoteStreamChecker checker_;
    std::map<Output, int> expected_;
    std::vector<PerformanceEvent> hitsThisTick_;
    std::vector<LateHit> late_;
    std::vector<std::string> lostHits_;
    int hitsExpected_ = 0;
};

// How many notes a hit on this pad queues at once with this chord; a strum counts its first
// step only, bass actions (which time their own notes) and PANIC count nothing.
int notesQueuedByPad(const PadConfig& pad, const ChordSet& chord);

}  // namespace padchorus::test

#include "PerformancePlayer.h"

#include <algorithm>

namespace padchorus::test {

namespace {

constexpr uint8_t kAllNotesAlternate = 9;
// The longest a hit waits for a chord change: the chord keys' release delay.
constexpr uint32_t kLongestWaitMs = 15;

std::string portName(const char* device) {
    return device[0] == '\0' ? kDefaultDeviceName : device;
}

bool hasPosition(const ChordSet& chord, int position) {
    return position >= 1 && position <= chord.size;
}

const Connection* findConnection(const ControllerConfig& controller, uint8_t note) {
    for (int i = 0; i < controller.connectionCount; ++i) {
        if (controller.connections[i].inNote == note) return &controller.connections[i];
    }
    return nullptr;
}

const PadConfig* findPad(const ControllerConfig& controller, uint8_t note) {
    for (int i = 0; i < controller.padCount; ++i) {
        if (controller.pads[i].note == note) return &controller.pads[i];
    }
    return nullptr;
}

}  // namespace

int notesQueuedByPad(const PadConfig& pad, const ChordSet& chord) {
    if (chord.size == 0) return 0;
    switch (pad.action) {
        case PadAction::POSITION:
            if (hasPosition(chord, pad.position)) return 1;
            if (pad.alternate == kAllNotesAlternate) return chord.size;
            return pad.alternate == 0 ? 0 : 1;
        case PadAction::PLAY_ALL:
            return chord.size;
        case PadAction::UPSTROKE_ALL:
        case PadAction::DOWNSTROKE_ALL:
        case PadAction::UP:
        case PadAction::DOWN:
        case PadAction::RANDOM:
        case PadAction::VELOCITY_STRUM:
            return 1;
        default:
            return 0;
    }
}

void PerformancePlayer::play(const std::vector<PerformanceEvent>& events, uint32_t endTime) {
    const uint32_t start = midi_.now;
    size_t next = 0;
    for (uint32_t t = 0; t <= endTime; ++t) {
        midi_.now = start + t;
        const size_t firstSend = midi_.sent.size();
        for (; next < events.size() && events[next].time <= t; ++next) dispatch(events[next]);
        engine_.tick();
        settle(firstSend);
    }
}

void PerformancePlayer::dispatch(const PerformanceEvent& event) {
    EngineCore& core = engine_.core;
    switch (event.kind) {
        case PerformanceEvent::NoteOn:
            expectHit(event, expected_);
            hitsThisTick_.push_back(event);
            core.handleNoteOn(event.channel, event.data1, event.data2, nullptr);
            break;
        case PerformanceEvent::NoteOff:
            core.handleNoteOff(event.channel, event.data1, 0, nullptr);
            break;
        case PerformanceEvent::ControlChange:
            core.handleControlChange(event.channel, event.data1, event.data2, nullptr);
            break;
    }
}

// Only DRUM_MAP pad and connection hits are counted; chord, transposition and other inputs
// are left to the note-stream check.
void PerformancePlayer::expectHit(const PerformanceEvent& hit, std::map<Output, int>& expected) {
    const Config& config = engine_.config;
    const uint8_t channel = hit.channel;
    const uint8_t note = hit.data1;
    const uint8_t velocity = hit.data2;
    if (channel == config.chordChannel || channel == config.transposeChannel) return;
    for (int i = 0; i < config.controllerCount && i < kMaxControllers; ++i) {
        const ControllerConfig& controller = config.controllers[i];
        if (!controller.enabled || controller.inputChannel != channel ||
            controller.mappingMode != MappingMode::DRUM_MAP || controller.zoneCC != 0) {
            continue;
        }
        if (controller.actionCategory == ActionCategory::NOTE_REMAP) {
            const Connection* connection = findConnection(controller, note);
            if (connection && note >= controller.noteRangeMin && note <= controller.noteRangeMax &&
                (connection->minVelocity == 0 || velocity >= connection->minVelocity)) {
                expectNotes(controller, 1, expected);
            }
        } else if (controller.actionCategory == ActionCategory::PADCHORUS) {
            const PadConfig* pad = findPad(controller, note);
            if (pad && (pad->minVelocity == 0 || velocity >= pad->minVelocity)) {
                expectNotes(controller, notesQueuedByPad(*pad, engine_.chordSet), expected);
            }
        }
    }
}

void PerformancePlayer::expectNotes(const ControllerConfig& controller, int count,
                                    std::map<Output, int>& expected) {
    if (count == 0) return;
    expected[Output{portName(controller.outputDevice), controller.outputChannel}] += count;
    if (&expected == &expected_) hitsExpected_ += count;
}

// A hit that waited for a chord change plays the chord the hands arrived at, which can have
// fewer notes than the one its millisecond began with.
std::map<PerformancePlayer::Output, int> PerformancePlayer::expectedWithChordAfterTick() {
    std::map<Output, int> expected;
    for (const PerformanceEvent& hit : hitsThisTick_) expectHit(hit, expected);
    hitsThisTick_.clear();
    return expected;
}

void PerformancePlayer::settle(size_t firstSend) {
    std::map<Output, int> heard;
    for (size_t i = firstSend; i < midi_.sent.size(); ++i) {
        const Sent& sent = midi_.sent[i];
        checker_.check(sent);
        if (sent.kind == Sent::NoteOn) {
            ++heard[Output{sent.device.empty() ? kDefaultDeviceName : sent.device, sent.channel}];
        }
    }
    settleLateHits(heard);
    std::map<Output, int> afterTick = expectedWithChordAfterTick();
    for (const auto& [output, countAtHit] : expected_) {
        const auto settled = afterTick.find(output);
        const int count = std::min(countAtHit, settled == afterTick.end() ? 0 : settled->second);
        if (heard[output] >= count) {
            heard[output] -= count;
            continue;
        }
        late_.push_back(LateHit{output, midi_.now + kLongestWaitMs});
    }
    expected_.clear();
}

// A waiting hit is heard when a note starts on its output; one whose chord ended while it
// waited rightly plays nothing.
void PerformancePlayer::settleLateHits(std::map<Output, int>& heard) {
    const bool chordEnded = engine_.chordSet.empty();
    std::vector<LateHit> stillLate;
    for (const LateHit& hit : late_) {
        if (chordEnded) continue;
        if (heard[hit.output] > 0) {
            --heard[hit.output];
        } else if (midi_.now >= hit.deadline) {
            lostHits_.push_back("by " + std::to_string(midi_.now) + " on " + hit.output.first +
                                " ch " + std::to_string(hit.output.second) +
                                ": a hit that waited for the chord change was not heard");
        } else {
            stillLate.push_back(hit);
        }
    }
    late_ = std::move(stillLate);
}

}  // namespace padchorus::test

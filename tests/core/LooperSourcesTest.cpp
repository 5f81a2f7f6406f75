/*
 * Checks, for each kind of note source, whether notes played while the looper is armed go into the
 * loop. Each SourceCase adds its configuration and plays through the fixture's helpers; the test
 * closes the loop 1000 ms after the first note-on, waits one pass and compares the replayed
 * note-ons, then stops and panics and requires that nothing is left sounding on the default port.
 * Strums, the bass voice, root detection and control-change strums are looped; drum passthrough
 * and control-change-to-note conversion are not.
 */
#include <functional>

#include "LooperFixture.h"

namespace padchorus::test {
namespace {

// Declared ahead so that SourceCase's perform can take it by reference.
class LooperSources;

// Where a note can come from, and whether the looper takes it into a loop.
struct SourceCase {
    const char* name;
    std::function<void(Config&)> setup;
    // Plays between 1200 and 2100 while the looper is armed.
    std::function<void(LooperSources&)> perform;
    bool recorded;

    friend std::ostream& operator<<(std::ostream& out, const SourceCase& c) {
        return out << c.name;
    }
};

// Makes protected fixture helpers public so that the case lambdas, written outside the class, can
// call them.
class LooperSources : public LooperTest, public ::testing::WithParamInterface<SourceCase> {
public:
    using LooperTest::controlChange;
    using LooperTest::holdChord;
    using LooperTest::noteOn;
    using LooperTest::release;
    using LooperTest::runTo;
    using LooperTest::tick;
    void hitPad(uint8_t pad) { hit(pad, 100); }
};

std::vector<Sent> noteOns(const std::vector<Sent>& sends) {
    std::vector<Sent> ons;
    for (const Sent& sent : sends) {
        if (sent.kind == Sent::NoteOn) ons.push_back(sent);
    }
    return ons;
}

// Every recorded note-on comes back one pass later on the default port, 1 ms behind.
TEST_P(LooperSources, ReplayWhatTheLooperRecords) {
    const SourceCase& c = GetParam();
    useLooper();
    c.setup(config);
    apply();
    runTo(1100);
    press(LooperAction::RECORD_TOGGLE);
    take();
    c.perform(*this);
    const std::vector<Sent> played = noteOns(take());
    // Every case must play at least one note-on, or closeAt has nothing to start from.
    ASSERT_FALSE(played.empty());
    // Recording starts at the first note-on, so the loop is 1000 ms long; a note at 1200 closes it
    // at 2200 and replays at 2201, that is t + 1001.
    const uint32_t closeAt = played.front().time + 1000;
    runTo(closeAt);
    press(LooperAction::RECORD_TOGGLE);
    take();
    runTo(closeAt + 1000);
    std::vector<Sent> expected;
    if (c.recorded) {
        for (Sent sent : played) {
            sent.time += 1001;
            // Replays leave on the default port, whose device name is empty.
            sent.device = "";
            expected.push_back(sent);
        }
    }
    EXPECT_EQ(noteOns(take()), expected);

    press(LooperAction::STOP);
    engine.core.panic();
    // Sounding-note names that end in '@' are on the default port; stop and panic must have ended
    // every one of them.
    for (const std::string& note : soundingNotes()) {
        EXPECT_NE(note.back(), '@') << note << " left sounding on the default port";
    }
}

constexpr uint8_t kStrumPad = 41;
constexpr uint8_t kBassPad = 35;
constexpr uint8_t kBassChannel = 11;
constexpr uint8_t kStrumChannel = 14;
constexpr uint8_t kConvertChannel = 12;

INSTANTIATE_TEST_SUITE_P(
    Cases, LooperSources,
    ::testing::Values(
        SourceCase{"strum steps",
                   [](Config& config) {
                       addPad(config.controllers[0], "Up", kStrumPad, PadAction::UPSTROKE_ALL, 1,
                              1);
                   },
                   [](LooperSources& s) {
                       // The held chord gives the strum its notes.
                       s.holdChord({60, 64, 67});
                       s.runTo(1200);
                       s.hitPad(kStrumPad);
                       s.runTo(1400);
                       s.release(kStrumPad);
                   },
                   true},
        SourceCase{"bass voice",
                   [](Config& config) {
                       // An extra controller on channel 11 with a pad that plays the bass root.
                       ControllerConfig* bass =
                           addController(config, "Bass", kBassChannel, 4, DurationMode::GATE,
                                         MappingMode::DRUM_MAP, 0);
                       addPad(*bass, "Root", kBassPad, PadAction::BASS_ROOT, 1, 1);
                   },
                   [](LooperSources& s) {
                       s.holdChord({60, 64, 67});
                       s.runTo(1200);
                       // Two hits of the bass root, 100 ms apart.
                       s.noteOn(kBassChannel, kBassPad, 90);
                       s.tick();
                       s.runTo(1300);
                       s.noteOn(kBassChannel, kBassPad, 90);
                       s.tick();
                       s.runTo(2100);
                   },
                   true},
        SourceCase{"root detection", [](Config& config) { config.rootDetectEnabled = true; },
                   [](LooperSources& s) {
                       s.runTo(1200);
                       s.holdChord({60, 64, 67});
                       s.runTo(1500);
                       s.holdChord({62, 65, 69});
                       s.runTo(2100);
                   },
                   true},
        SourceCase{"control-change strum",
                   [](Config& config) {
                       ControllerConfig* strum =
                           addController(config, "Sweep", kStrumChannel, 7,
                                         DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
                       strum->actionCategory = ActionCategory::CC_STRUM;
                   },
                   [](LooperSources& s) {
                       s.holdChord({60, 64, 67});
                       for (uint8_t value : {0, 50, 100}) {
                           // Sends controller 1 the values 0, 50 and 100 at 1200, 1300 and 1400.
                           s.runTo(1200 + 2u * value);
                           s.controlChange(kStrumChannel, 1, value);
                           s.tick();
                       }
                       s.runTo(2100);
                   },
                   true},
        SourceCase{"drum passthrough",
                   [](Config& config) { config.controllers[0].passthroughEnabled = true; },
                   [](LooperSources& s) {
                       s.runTo(1200);
                       // Pad 50 has no connection in the drum kit, so with passthrough on it goes
                       // straight out; such notes are not looped.
                       s.hitPad(50);
                       s.runTo(1300);
                       s.release(50);
                   },
                   false},
        SourceCase{"control change to note",
                   [](Config& config) {
                       ControllerConfig* convert =
                           addController(config, "Convert", kConvertChannel, 9,
                                         DurationMode::PASSTHROUGH, MappingMode::DRUM_MAP, 0);
                       convert->actionCategory = ActionCategory::NOTE_CC_CONVERT;
                       convert->ccToNoteRules[0] = CCToNoteRule{21, 0, 80};
                       convert->ccToNoteRuleCount = 1;
                   },
                   [](LooperSources& s) {
                       s.runTo(1200);
                       // Controller 21 on the converting channel is turned into a note by the rule
                       // above; converted notes are not looped.
                       s.controlChange(kConvertChannel, 21, 60);
                       s.runTo(1400);
                   },
                   false}),
    [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace padchorus::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigCompare.h"

namespace padchorus {
namespace {

using testing::configDifferences;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct DifferenceCase {
    const char* what;
    std::function<void(Config&)> edit;
    std::vector<std::string> reported;
};

// The round-trip tests, native and in the browser, trust this comparison to be silent only
// when nothing meaningful differs; the browser test also matches these paths by pattern.
const DifferenceCase kCases[] = {
    {"a global number",
     [](Config& c) { c.chordPassthroughChannel = 6; },
     {"config.chordPassthroughChannel: expected 3, got 6"}},
    {"a global text",
     [](Config& c) { setText(c.rootDetectDevice, "Synth"); },
     {"config.rootDetectDevice: expected \"PadChorus\", got \"Synth\""}},
    {"a map name a transformer shows",
     [](Config& c) { setText(c.controllers[0].outputMapName, "PadChorus Actions"); },
     {"controllers[0].outputMapName: expected \"\", got \"PadChorus Actions\""}},
    {"a pad's note",
     [](Config& c) { c.controllers[1].pads[2].note = 44; },
     {"controllers[1].pads[2].note: expected 42, got 44"}},
    {"a zone threshold",
     [](Config& c) { c.controllers[1].zoneThresh[2] = 70; },
     {"controllers[1].zoneThresh[2]: expected 64, got 70"}},
    {"a list's count",
     [](Config& c) { c.looperDoubleTapCount = 1; },
     {"config.looperDoubleTapCount: expected 0, got 1"}},
    {"an enumeration",
     [](Config& c) { c.controllers[0].durationMode = DurationMode::GATE; },
     {"controllers[0].durationMode: expected 0, got 1"}},
    {"an entry beyond its list's count", [](Config& c) { c.controllers[0].pads[20].note = 1; }, {}},
};

TEST(ConfigCompare, NamesEveryFieldThatDiffersByItsPathAndIgnoresEntriesBeyondACount) {
    auto expected = std::make_unique<Config>();
    expected->resetToDefaults();
    for (const DifferenceCase& test : kCases) {
        auto actual = std::make_unique<Config>(*expected);
        test.edit(*actual);
        EXPECT_THAT(configDifferences(*expected, *actual), ElementsAreArray(test.reported))
            << test.what;
    }
}

TEST(ConfigCompare, ComparesNoteMapEntriesAndLooperControlsInsideTheirCounts) {
    auto expected = std::make_unique<Config>();
    expected->resetToDefaults();
    expected->noteMapCount = 1;
    expected->noteMaps[0].entryCount = 1;
    expected->looperControlCount = 1;
    auto actual = std::make_unique<Config>(*expected);
    EXPECT_THAT(configDifferences(*expected, *actual), IsEmpty());
    setText(actual->noteMaps[0].entries[0].label, "Kick");
    actual->looperControls[0].action = LooperAction::UNDO;
    EXPECT_THAT(configDifferences(*expected, *actual),
                ElementsAreArray({"noteMaps[0].entries[0].label: expected \"\", got \"Kick\"",
                                  "looperControls[0].action: expected 0, got 3"}));
}

}  // namespace
}  // namespace padchorus

/*
 * Runs the render tool as a separate process on a configuration and a text performance, and checks
 * its standard output. The cases are a "config" line swapping the configuration mid-performance, a
 * missing configuration file, and a panic or save after a looper was stopped. Each test writes its
 * files into a ScratchFolder owned by the fixture.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ToolProcess.h"

namespace padchorus {
namespace {

// Pad 36 on channel 10 plays chord position 1 on channel 3 (or another); the chord is held on
// channel 1 without latching.
std::string kit(const std::string& name = "Pads", int outputChannel = 3) {
    // One controller on input channel 10 with one pad on note 36. The name and output channel vary
    // so a saved copy can differ from the running one in a single field.
    return R"({"chordLatchMode": 0, "controllers": [{"name": ")" + name +
           R"(", "inputChannel": 10, "outputChannel": )" + std::to_string(outputChannel) +
           R"(, "durationMode": "PASSTHROUGH", "pads": [{"name": ")" + name +
           R"( kick", "note": 36, "action": "POSITION", "position": 1}]}]})";
}

// Holds a C major chord on channel 1 from time 0 so pad presses have notes to play; position 1
// sounds 60.
const std::string kCMajor = "0 on 1 60 100\n0 on 1 64 100\n0 on 1 67 100\n";

// The lines of the output at or after a time.
std::string linesFrom(const std::string& out, unsigned time) {
    std::istringstream lines(out);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        if (std::stoul(line) >= time) kept += line + "\n";
    }
    return kept;
}

class RenderLiveChange : public ::testing::Test {
protected:
    // The configuration goes first as --config and the performance path last. A nonzero exit
    // status is recorded as a failure, but the result is still returned for the caller's checks.
    ToolResult render(const std::string& config, const std::string& performance,
                      std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--config", folder_.write("config.json", config)});
        options.push_back(folder_.write("performance.txt", performance));
        ToolResult result = runRenderTool(options);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return result;
    }

    ScratchFolder folder_;
};

// A changed name alone keeps the sounding note. It ends at the pad release at 30, not at the
// change at 20.
TEST_F(RenderLiveChange, ASaveOfOnlyANewNameChangesNothingAndTheChordPlaysOn) {
    folder_.write("renamed.json", kit("Kit"));
    const ToolResult result = render(kit(), kCMajor +
                                                "10 on 10 36 100\n"
                                                "20 config renamed.json\n"
                                                "30 off 10 36\n"
                                                "40 on 10 36 90\n50 off 10 36\n");
    EXPECT_EQ(result.out,
              "10 on 3 60 100 PadChorus\n30 off 3 60 0 PadChorus\n"
              "40 on 3 60 90 PadChorus\n50 off 3 60 0 PadChorus\n");
}

// Moving output channel 3 to 4 ends the held note on channel 3 at the change at 20, so the release
// at 30 sends nothing. The next press plays on channel 4.
TEST_F(RenderLiveChange, ASaveThatMovesTheOutputEndsTheSoundingNoteWhereItWentOut) {
    folder_.write("moved.json", kit("Pads", 4));
    const ToolResult result = render(kit(), kCMajor +
                                                "10 on 10 36 100\n"
                                                "20 config moved.json\n"
                                                "30 off 10 36\n"
                                                "40 on 10 36 90\n50 off 10 36\n");
    EXPECT_EQ(result.out,
              "10 on 3 60 100 PadChorus\n20 off 3 60 0 PadChorus\n"
              "40 on 4 60 90 PadChorus\n50 off 4 60 0 PadChorus\n");
}

// No --config is passed, so the only configuration is the one the performance names. Exit status 2
// and an error naming the file are expected.
TEST_F(RenderLiveChange, AMissingConfigurationFileIsRefusedWithItsName) {
    folder_.write("performance.txt", "0 config nowhere.json\n");
    const ToolResult result = runRenderTool({folder_.path("performance.txt")});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("nowhere.json"), std::string::npos) << result.err;
}

// A loop recorded, then stopped with its pedal: neither the tray's panic nor a save starts it.
TEST_F(RenderLiveChange, APanicOrASaveNeverStartsAStoppedLoop) {
    // Record toggles at 0 and 1100 frame a drum hit at 100, and the stop pedal acts at 2500.
    // Output after 2500 must contain no note-on after either the panic or the save. substr(1)
    // drops the opening brace so strumDelayMs becomes the first key of an otherwise identical
    // document.
    const std::string looper = R"({"looperEnabled": true,
      "looperControls": [{"channel": 16, "number": 0, "action": "RECORD_TOGGLE"},
                         {"channel": 16, "number": 1, "action": "STOP"}],
      "controllers": [{"name": "Drums", "inputChannel": 10, "outputChannel": 3,
        "mappingMode": "DRUM_MAP", "actionCategory": "PADCHORUS",
        "durationMode": "PASSTHROUGH", "connections": [{"inNote": 36, "outNote": 36,
        "minVelocity": 0}], "pads": []}]})";
    // The whole document again with one change, as the editor saves it.
    folder_.write("faster.json", R"({"strumDelayMs": 20, )" + looper.substr(1));
    const std::string performance =
        "0 on 16 0 100\n0 off 16 0\n100 on 10 36 100\n200 off 10 36\n"
        "1100 on 16 0 100\n1100 off 16 0\n2500 on 16 1 100\n2500 off 16 1\n";
    for (const char* action : {"3000 panic\n", "3000 config faster.json\n"}) {
        const ToolResult result = render(looper, performance + action, {"--duration", "6000"});
        EXPECT_EQ(linesFrom(result.out, 2501).find(" on "), std::string::npos)
            << action << result.out;
    }
}

}  // namespace
}  // namespace padchorus

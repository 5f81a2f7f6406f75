#include <gtest/gtest.h>

#include "ToolProcess.h"

namespace padchorus {
namespace {

// Drum pads on channel 10 play on channel 3 and follow the pads; channel 11 plays fixed-length
// notes. The chord is held on channel 1 without latching.
const char* const kDrumConfig = R"({
  "chordLatchMode": 0, "strumDelayMs": 50, "noteDurationMs": 80,
  "controllers": [
    {"name": "Pads", "inputChannel": 10, "outputChannel": 3, "durationMode": "PASSTHROUGH",
     "pads": [{"note": 38, "action": "POSITION", "position": 2},
              {"note": 36, "action": "DOWNSTROKE_ALL"},
              {"note": 42, "action": "UP"},
              {"note": 46, "action": "RANDOM"},
              {"note": 49, "action": "POSITION", "position": 2, "octaveProbability": 50}],
     "connections": [{"inNote": 44, "outNote": 80}]},
    {"name": "Gated", "inputChannel": 11, "outputChannel": 4, "durationMode": "GATE",
     "pads": [{"note": 38, "action": "PLAY_ALL"}]},
    {"name": "USB kit", "inputChannel": 12, "outputChannel": 5,
     "inputDevice": "USB Pads", "outputDevice": "Synth B",
     "pads": [{"note": 38, "action": "POSITION", "position": 1}]}
  ]
})";

const std::string kCMajor = "0 on 1 60 100\n0 on 1 64 100\n0 on 1 67 100\n";

class RenderScenario : public ::testing::Test {
protected:
    ToolResult render(const std::string& performance, std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--config", folder_.write("config.json", kDrumConfig)});
        options.push_back(folder_.write("performance.txt", performance));
        ToolResult result = runRenderTool(options);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return result;
    }

    ScratchFolder folder_;
};

TEST_F(RenderScenario, APadPlaysItsChordToneUntilItIsReleased) {
    ToolResult result = render(kCMajor + "10 on 10 38 100\n200 off 10 38\n");
    EXPECT_EQ(result.out, "10 on 3 64 100 PadChorus\n200 off 3 64 0 PadChorus\n");
    EXPECT_EQ(result.err,
              "padchorus-render: 5 events read, 2 messages sent, 0 notes still sounding\n");
}

TEST_F(RenderScenario, ADownstrokeReleasedEarlyStopsEveryStrumNoteAfterTheLastIsSent) {
    ToolResult result = render(kCMajor + "10 on 10 36 90\n70 off 10 36\n");
    EXPECT_EQ(result.out,
              "10 on 3 67 90 PadChorus\n60 on 3 64 90 PadChorus\n110 on 3 60 90 PadChorus\n"
              "111 off 3 67 0 PadChorus\n111 off 3 64 0 PadChorus\n111 off 3 60 0 PadChorus\n");
}

TEST_F(RenderScenario, GatedNotesLastTheNoteDurationHoweverLongThePadIsHeld) {
    ToolResult result = render(kCMajor + "10 on 11 38 100\n500 off 11 38\n");
    EXPECT_EQ(result.out,
              "10 on 4 60 100 PadChorus\n10 on 4 64 100 PadChorus\n10 on 4 67 100 PadChorus\n"
              "90 off 4 60 0 PadChorus\n90 off 4 64 0 PadChorus\n90 off 4 67 0 PadChorus\n");
}

TEST_F(RenderScenario, AChordChangeRestartsTheIteratorAtTheSecondLowestNote) {
    ToolResult result = render(kCMajor +
                               "10 on 10 42 90\n20 off 10 42\n"
                               "30 on 10 42 91\n40 off 10 42\n"
                               "50 on 1 72 100\n"
                               "60 on 10 42 92\n70 off 10 42\n");
    EXPECT_EQ(result.out,
              "10 on 3 64 90 PadChorus\n20 off 3 64 0 PadChorus\n"
              "30 on 3 67 91 PadChorus\n40 off 3 67 0 PadChorus\n"
              "60 on 3 64 92 PadChorus\n70 off 3 64 0 PadChorus\n");
}

TEST_F(RenderScenario, ChordKeysReleasedForLessThanFifteenMillisecondsKeepTheChord) {
    // Key 67 bounces (released 9 ms); key 64 stays up, so the chord is C G from 115 on. The
    // hit at 114 comes while 64's release is pending, so it waits for it and plays C G too.
    ToolResult result = render(kCMajor +
                               "100 off 1 67\n100 off 1 64\n109 on 1 67 100\n"
                               "114 on 10 42 90\n115 off 10 42\n"
                               "116 on 10 42 90\n117 off 10 42\n");
    EXPECT_EQ(result.out,
              "115 on 3 67 90 PadChorus\n116 on 3 60 90 PadChorus\n117 off 3 67 0 PadChorus\n"
              "117 off 3 60 0 PadChorus\n");
}

TEST_F(RenderScenario, RandomOnATwoNoteChordAlternatesBetweenItsNotes) {
    ToolResult result = render(
        "0 on 1 60 100\n0 on 1 67 100\n"
        "10 on 10 46 90\n11 off 10 46\n"
        "20 on 10 46 90\n21 off 10 46\n"
        "30 on 10 46 90\n31 off 10 46\n");
    ASSERT_EQ(result.out.size(), std::string("10 on 3 60 90 PadChorus\n").size() * 6);
    std::string first = result.out.substr(8, 2);
    std::string other = first == "60" ? "67" : "60";
    EXPECT_EQ(result.out, "10 on 3 " + first + " 90 PadChorus\n11 off 3 " + first +
                              " 0 PadChorus\n" + "20 on 3 " + other + " 90 PadChorus\n21 off 3 " +
                              other + " 0 PadChorus\n" + "30 on 3 " + first +
                              " 90 PadChorus\n31 off 3 " + first + " 0 PadChorus\n");
}

TEST_F(RenderScenario, AnEmptyChordLetsADrumNoteFallThroughToItsConnection) {
    ToolResult result = render("10 on 10 38 100\n20 off 10 38\n30 on 10 44 70\n40 off 10 44\n");
    EXPECT_EQ(result.out, "30 on 3 80 70 PadChorus\n40 off 3 80 0 PadChorus\n");
}

TEST_F(RenderScenario, APadTestWithoutReleaseEndsItsNotesAfter250Milliseconds) {
    ToolResult result = render(kCMajor + "5 pad 0 0\n6 pad 7 0\n7 pad 0 99\n");
    EXPECT_EQ(result.out, "5 on 3 64 100 PadChorus\n255 off 3 64 0 PadChorus\n");
}

TEST_F(RenderScenario, AControllerHearsOnlyItsOwnPortAndPlaysToItsOwnPort) {
    ToolResult result = render(kCMajor +
                               "10 on 12 38 100\n"
                               "20 on 12 38 101 Other\n"
                               "30 on 12 38 102 \"USB Pads\"\n"
                               "40 off 12 38 \"USB Pads\"\n"
                               "50 on 10 38 103 \"PadChorus 2\"\n"
                               "60 off 10 38 -\n");
    EXPECT_EQ(result.out,
              "30 on 5 60 102 \"Synth B\"\n40 off 5 60 0 \"Synth B\"\n"
              "50 on 3 64 103 PadChorus\n60 off 3 64 0 PadChorus\n");
}

TEST_F(RenderScenario, PanicSilencesEveryChannelAndLeavesNothingSounding) {
    ToolResult held = render(kCMajor + "10 on 10 38 100\n");
    EXPECT_EQ(held.out, "10 on 3 64 100 PadChorus\n");
    EXPECT_EQ(held.err,
              "padchorus-render: 4 events read, 1 message sent, 1 note still sounding\n"
              "  still sounding: channel 3 note 64 on PadChorus\n");

    ToolResult panic = render(kCMajor + "10 on 10 38 100\n20 panic\n30 off 10 38\n");
    // The sounding note's own note-off, then the default port, then the other port the
    // configuration plays on.
    std::string expected = "10 on 3 64 100 PadChorus\n20 off 3 64 0 PadChorus\n";
    for (const char* device : {"-", "\"Synth B\""}) {
        for (int channel = 1; channel <= 16; ++channel) {
            expected += "20 cc " + std::to_string(channel) + " 123 0 " + device + "\n";
            expected += "20 cc " + std::to_string(channel) + " 64 0 " + device + "\n";
        }
    }
    EXPECT_EQ(panic.out, expected);
    EXPECT_EQ(panic.err,
              "padchorus-render: 6 events read, 66 messages sent, 0 notes still sounding\n");
}

TEST_F(RenderScenario, TheSeedDecidesTheRandomOctaveJumps) {
    std::string performance = kCMajor;
    for (int hit = 0; hit < 40; ++hit) {
        performance += std::to_string(10 + hit * 10) + " on 10 49 100\n";
        performance += std::to_string(15 + hit * 10) + " off 10 49\n";
    }
    ToolResult first = render(performance, {"--seed", "11"});
    ToolResult again = render(performance, {"--seed", "11"});
    ToolResult other = render(performance, {"--seed", "12"});
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
    EXPECT_NE(first.out.find(" 52 100 PadChorus"), std::string::npos);
    EXPECT_NE(first.out.find(" 64 100 PadChorus"), std::string::npos);
    EXPECT_NE(first.out.find(" 76 100 PadChorus"), std::string::npos);

    ToolResult negative = render(performance, {"--seed", "-1"});
    ToolResult twin = render(performance, {"--seed", "4294967295"});
    EXPECT_EQ(negative.out, twin.out);
    EXPECT_NE(negative.out, first.out);
}

TEST_F(RenderScenario, HitsWithoutAChordPlayNothingAndTheSummarySaysWhy) {
    ToolResult result = render("10 on 10 38 100\n20 off 10 38\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "padchorus-render: 2 events read, 0 messages sent, 0 notes still sounding\n"
              "  no chord was held on the chord channel (1) during the render; pads play only "
              "while a chord is held\n");
}

}  // namespace
}  // namespace padchorus

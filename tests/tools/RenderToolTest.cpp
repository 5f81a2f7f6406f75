#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ToolProcess.h"
#include "tools/render/MidiFile.h"

namespace padchorus {
namespace {

const std::string kChordAndPad =
    "# C major held, then the default drum pad\n"
    "0 on 1 60 100\n"
    "0 on 1 64 100\n"
    "0 on 1 67 100\n"
    "10 on 10 36 90\n"
    "200 off 10 36\n";

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the tool inside a scratch folder so that file names in messages are short.
class RenderToolInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path(""));
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    ScratchFolder folder_;
    std::filesystem::path previous_;
};

struct Rejection {
    const char* name;
    std::string input;  // written to p.txt or p.mid
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(RenderToolInFolder, RejectsBadInputWithOneLineStatusTwoAndNothingWritten) {
    const std::string midiHeader = std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
    const Rejection cases[] = {
        {"unknown event word",
         "0 strike 1 60 100\n",
         {"p.txt"},
         "p.txt: line 1: unknown event \"strike\""},
        {"missing field", "0 on 1 60\n", {"p.txt"}, "p.txt: line 1: missing velocity"},
        {"non-numeric field",
         "0 cc 1 x 5\n",
         {"p.txt"},
         "p.txt: line 1: controller \"x\" is not a number"},
        {"channel out of range",
         "\n0 on 17 60 1\n",
         {"p.txt"},
         "p.txt: line 2: channel 17 is out of range 1-16"},
        {"data out of range",
         "0 on 1 128 1\n",
         {"p.txt"},
         "p.txt: line 1: note 128 is out of range 0-127"},
        {"time going backwards",
         "5 panic\n4 panic\n",
         {"p.txt"},
         "p.txt: line 2: time 4 goes backwards (previous event at 5)"},
        {"truncated MIDI file",
         midiHeader + std::string("MTrk\0\0\0\x08\0\x90", 10),
         {"p.mid"},
         "p.mid: byte 14: truncated track chunk"},
        {"malformed MIDI file",
         midiHeader + std::string("MTrk\0\0\0\x04\0\x3C\x40\0", 12),
         {"p.mid"},
         "p.mid: byte 23: data byte without a status byte"},
        {"unreadable input",
         "",
         {"missing.txt"},
         "missing.txt: cannot read: No such file or directory"},
        {"folder as input", "", {"."}, ".: cannot read: Is a directory"},
        {"missing configuration",
         kChordAndPad,
         {"--config", "none.json", "p.txt"},
         "none.json: cannot read: No such file or directory"},
        {"invalid configuration",
         kChordAndPad,
         {"--config", "bad.json", "p.txt"},
         "bad.json: line 3: not valid JSON"},
        {"bad option value",
         kChordAndPad,
         {"--seed", "many", "p.txt"},
         "--seed: \"many\" is not a number (it takes -2147483648 to 4294967295)"},
        {"seed above 32 bits",
         kChordAndPad,
         {"--seed", "4294967296", "p.txt"},
         "--seed: 4294967296 is out of range (it takes -2147483648 to 4294967295)"},
        {"seed below 32 bits",
         kChordAndPad,
         {"--seed", "-2147483649", "p.txt"},
         "--seed: -2147483649 is out of range (it takes -2147483648 to 4294967295)"},
        {"unknown option", kChordAndPad, {"--tempo", "90", "p.txt"}, "unknown option --tempo"},
        {"second input", kChordAndPad, {"p.txt", "p.mid"}, "more than one input: p.txt and p.mid"},
    };
    folder_.write("bad.json", "{\n  \"chordChannel\": 2,\n  \"controllers\": [}\n");
    for (const Rejection& rejection : cases) {
        SCOPED_TRACE(rejection.name);
        folder_.write("out.txt", "previous render\n");
        folder_.write("p.txt", rejection.input);
        folder_.write("p.mid", rejection.input);
        std::vector<std::string> filesBefore = filesIn(".");
        std::vector<std::string> arguments = {"-o", "out.txt"};
        arguments.insert(arguments.end(), rejection.arguments.begin(), rejection.arguments.end());

        ToolResult result = runRenderTool(arguments);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, "padchorus-render: " + rejection.message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile("out.txt"), "previous render\n");
        EXPECT_EQ(filesIn("."), filesBefore);
    }
}

TEST(RenderTool, ReadsStandardInputAndWritesStandardOutputByDefault) {
    ToolResult implicit = runRenderTool({}, kChordAndPad);
    ToolResult dash = runRenderTool({"-"}, kChordAndPad);
    EXPECT_EQ(implicit.exitStatus, 0);
    EXPECT_EQ(implicit.out, dash.out);
    EXPECT_EQ(implicit.err.rfind("padchorus-render: 5 events read, ", 0), 0u) << implicit.err;
}

TEST(RenderTool, ReplacesTheOutputFileOnlyWithACompleteRender) {
    ScratchFolder folder;
    std::string output = folder.write("out.txt", "previous render\n");
    ToolResult result = runRenderTool({"-o", output}, kChordAndPad);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(output), runRenderTool({}, kChordAndPad).out);
    EXPECT_EQ(filesIn(folder.path("")), std::vector<std::string>{"out.txt"});
}

TEST(RenderTool, ReportsAnOutputThatCannotBeWrittenWithStatusOne) {
    ToolResult result = runRenderTool({"-o", "/nonexistent-folder/out.txt"}, kChordAndPad);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "padchorus-render: /nonexistent-folder/out.txt: cannot create: No such file or "
              "directory\n");
}

TEST(RenderTool, RunsUntilTheGivenDurationOrFiveSecondsAfterTheLastEvent) {
    // A panic's all-notes-off messages carry its time, so they show where the render ended.
    ToolResult full = runRenderTool({}, "0 panic\n1234 panic\n");
    EXPECT_NE(full.out.find("\n1234 cc 16 64 0 -\n"), std::string::npos);
    ToolResult cut = runRenderTool({"--duration", "1233"}, "0 panic\n1234 panic\n");
    EXPECT_EQ(cut.out.find("1234 "), std::string::npos);
    // Only the events the render used are counted as read.
    EXPECT_EQ(cut.err.rfind("padchorus-render: 1 event read, 32 messages sent", 0), 0u);
}

TEST(RenderTool, RendersTheReadmeExampleExactlyAsItsStoredOutput) {
    const std::string examples = PADCHORUS_EXAMPLES_DIR;
    ScratchFolder folder;
    std::vector<std::string> common = {"--config", examples + "/config.json",
                                       examples + "/performance.txt", "-o"};
    std::vector<std::string> toText = common;
    toText.push_back(folder.path("out.txt"));
    std::vector<std::string> toMidi = common;
    toMidi.push_back(folder.path("out.mid"));

    ToolResult text = runRenderTool(toText);
    ToolResult midi = runRenderTool(toMidi);

    EXPECT_EQ(text.err,
              "padchorus-render: 19 events read, 18 messages sent, 0 notes still sounding\n");
    EXPECT_EQ(readFile(folder.path("out.txt")), readFile(examples + "/performance.out.txt"));
    EXPECT_EQ(midi.exitStatus, 0);
    EXPECT_EQ(readFile(folder.path("out.mid")), readFile(examples + "/performance.mid"));
}

}  // namespace
}  // namespace padchorus

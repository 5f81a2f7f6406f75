#include <gtest/gtest.h>

#include <cstring>

#include "FakeMidiPorts.h"
#include "engine/PortSender.h"

namespace padchorus::test {
namespace {

class RecordingOutput : public MidiOutputPort {
public:
    void send(const uint8_t* bytes, size_t size) override {
        sent.emplace_back(bytes, bytes + size);
    }
    std::vector<Bytes> sent;
};

struct SendCase {
    const char* what;
    void (*send)(PortSender&);
    Bytes expected;
};

const SendCase kSendCases[] = {
    {"note-on", [](PortSender& o) { o.noteOn(60, 100, 1, nullptr); }, {0x90, 60, 100}},
    {"note-on velocity above 127 is limited",
     [](PortSender& o) { o.noteOn(60, 200, 2, nullptr); },
     {0x91, 60, 127}},
    {"note-on note above 127 is masked to 7 bits",
     [](PortSender& o) { o.noteOn(130, 90, 3, nullptr); },
     {0x92, 2, 90}},
    {"channel 0 is sent as channel 1",
     [](PortSender& o) { o.noteOn(60, 1, 0, nullptr); },
     {0x90, 60, 1}},
    {"channel 17 is sent as channel 16",
     [](PortSender& o) { o.noteOn(60, 1, 17, nullptr); },
     {0x9F, 60, 1}},
    {"note-off keeps status 0x80 with velocity 0",
     [](PortSender& o) { o.noteOff(64, 0, 10, nullptr); },
     {0x89, 64, 0}},
    {"note-off velocity is limited",
     [](PortSender& o) { o.noteOff(64, 255, 1, ""); },
     {0x80, 64, 127}},
    {"control change masks both data bytes",
     [](PortSender& o) { o.controlChange(200, 129, 16, nullptr); },
     {0xBF, 72, 1}},
    {"channel pressure is two bytes",
     [](PortSender& o) { o.channelPressure(255, 5, ""); },
     {0xD4, 127}},
};

TEST(PortSender, sendsEachMessageWithTheByteRulesOfMidi10) {
    for (const SendCase& sendCase : kSendCases) {
        RecordingOutput output;
        PortSender midi;
        midi.setDefaultOutput(&output);
        sendCase.send(midi);
        ASSERT_EQ(output.sent.size(), 1u) << sendCase.what;
        EXPECT_EQ(output.sent[0], sendCase.expected) << sendCase.what;
    }
}

// Such a name can reach no other port: the program never opens its own ports (or another
// instance's) as devices.
TEST(PortSender, sendsEveryNameOfTheDefaultPortToTheDefaultOutput) {
    RecordingOutput virtualOutput;
    PortSender midi;
    midi.setDefaultOutput(&virtualOutput);
    for (const char* name : {static_cast<const char*>(nullptr), "", "PadChorus", "PadChorus 2",
                             "PadChorus:out", "Client:PadChorus out"}) {
        EXPECT_EQ(midi.findOutput(name), &virtualOutput) << (name ? name : "null");
    }
    EXPECT_EQ(midi.findOutput("padchorus"), nullptr);
}

TEST(PortSender, findsNamedOutputsOnlyByExactCaseSensitiveName) {
    RecordingOutput virtualOutput;
    RecordingOutput synth;
    PortSender midi;
    midi.setDefaultOutput(&virtualOutput);
    midi.setOutputs({{"PadChorus", &virtualOutput}, {"Synth", &synth}});
    EXPECT_EQ(midi.findOutput("Synth"), &synth);
    EXPECT_EQ(midi.findOutput("synth"), nullptr);
    EXPECT_EQ(midi.findOutput("Synth "), nullptr);
    EXPECT_EQ(midi.findOutput("Nowhere"), nullptr);
}

TEST(PortSender, replacingTheNameMapKeepsTheDefaultOutput) {
    RecordingOutput virtualOutput;
    PortSender midi;
    midi.setDefaultOutput(&virtualOutput);
    midi.setOutputs({});
    EXPECT_EQ(midi.findOutput(nullptr), &virtualOutput);
    EXPECT_EQ(midi.findOutput("PadChorus"), &virtualOutput);
}

// A resolved setting follows the outputs as they change, and one whose text changed since it
// was resolved is found by its new name.
TEST(PortSender, aResolvedSettingFollowsTheOutputsAndItsOwnText) {
    RecordingOutput virtualOutput;
    RecordingOutput synth;
    RecordingOutput other;
    Config config;
    std::strcpy(config.controllers[0].outputDevice, "Synth");
    PortSender midi;
    midi.setDefaultOutput(&virtualOutput);
    midi.resolveDevices(config);
    const char* setting = config.controllers[0].outputDevice;
    EXPECT_EQ(midi.findOutput(setting), nullptr);
    midi.setOutputs({{"Synth", &synth}, {"Other", &other}});
    EXPECT_EQ(midi.findOutput(setting), &synth);
    std::strcpy(config.controllers[0].outputDevice, "Other");
    EXPECT_EQ(midi.findOutput(setting), &other);
    std::strcpy(config.controllers[0].outputDevice, "PadChorus");
    midi.resolveDevices(config);
    EXPECT_EQ(midi.findOutput(setting), &virtualOutput);
    RecordingOutput recreated;
    midi.setDefaultOutput(&recreated);
    EXPECT_EQ(midi.findOutput(setting), &recreated) << "the virtual output made again";
}

TEST(PortSender, dropsSendsWhenNoOutputMatches) {
    RecordingOutput synth;
    PortSender midi;
    midi.setOutputs({{"Synth", &synth}});
    midi.noteOn(60, 100, 1, nullptr);
    midi.noteOn(60, 100, 1, "SYNTH");
    midi.channelPressure(10, 1, "Gone");
    EXPECT_TRUE(synth.sent.empty());
}

}  // namespace
}  // namespace padchorus::test

#include <gtest/gtest.h>

#include <string>

#include "CoreFixture.h"
#include "DeviceMatch.h"

namespace padchorus::test {
namespace {

// Every way a configuration, a send or an incoming port can name the program's own port: a
// setting copied from JACK ("PadChorus:out") or from another instance still means this one.
const char* const kDefaultPortNames[] = {
    nullptr,         "", "PadChorus", "PadChorus 2", "PadChorus:out", "Client:PadChorus out",
    "PadChorus-01:0"};
const char* const kOtherPortNames[] = {"Synth", "TD-17", "padchorus", "Pad Chorus", "PADCHORUS"};

std::string shown(const char* name) {
    return name == nullptr ? "null" : "'" + std::string(name) + "'";
}

TEST(DefaultPort, isNamedByNoNameOrByAnyNameHoldingTheProductNameCaseSensitively) {
    for (const char* name : kDefaultPortNames) {
        EXPECT_TRUE(namesDefaultPort(name)) << shown(name);
        EXPECT_EQ(sourceDeviceName(name), nullptr) << shown(name);
    }
    for (const char* name : kOtherPortNames) {
        EXPECT_FALSE(namesDefaultPort(name)) << name;
        EXPECT_EQ(sourceDeviceName(name), name) << name;
    }
}

TEST(DefaultPort, everyNameOfItReachesTheSamePortAndNoOtherNameDoes) {
    for (const char* name : kDefaultPortNames) {
        for (const char* other : kDefaultPortNames) {
            EXPECT_TRUE(samePort(name, other)) << shown(name) << " / " << shown(other);
        }
        for (const char* other : kOtherPortNames) {
            EXPECT_FALSE(samePort(name, other)) << shown(name) << " / " << other;
            EXPECT_FALSE(samePort(other, name)) << other << " / " << shown(name);
        }
    }
    EXPECT_TRUE(samePort("Synth", "Synth"));
    EXPECT_FALSE(samePort("Synth", "synth"));
    EXPECT_FALSE(samePort("Synth", "Synth 2"));
}

// A setting is heard from the port it names, the program's own included, whatever form the
// name takes; a message from an own port arrives without a name.
TEST(DefaultPort, inputSettingsNamingItHearOnlyTheProgramsOwnPort) {
    for (const char* name : kDefaultPortNames) {
        if (name == nullptr || name[0] == '\0') continue;
        ControllerConfig controller;
        setText(controller.inputDevice, name);
        for (const char* source : kDefaultPortNames) {
            EXPECT_TRUE(acceptsDevice(controller, source)) << name << " / " << shown(source);
            EXPECT_TRUE(portFilterAccepts(name, source)) << name << " / " << shown(source);
        }
        EXPECT_FALSE(acceptsDevice(controller, "Synth")) << name;
        EXPECT_FALSE(portFilterAccepts(name, "Synth")) << name;
    }
}

class DefaultPortPanic : public CoreTest {};

// The burst on the default port already reached it; a second one under another of its names
// would only double the burst.
TEST_F(DefaultPortPanic, silencesTheDefaultPortOnceWhateverNameASettingGivesIt) {
    ControllerConfig& drums = addDrumController(10, 3);
    setText(drums.outputDevice, "PadChorus:out");
    setText(drums.passthroughDevice, "Synth");
    apply();
    engine.core.panic();
    std::vector<Sent> expected;
    for (const char* device : {"", "Synth"}) {
        for (uint8_t channel = 1; channel <= 16; ++channel) {
            expected.push_back(cc(123, 0, channel, 1000, device));
            expected.push_back(cc(64, 0, channel, 1000, device));
        }
    }
    EXPECT_EQ(take(), expected);
}

}  // namespace
}  // namespace padchorus::test

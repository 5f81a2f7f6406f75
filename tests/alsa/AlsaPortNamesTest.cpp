#include <gtest/gtest.h>

#include "engine/alsa/AlsaPortNames.h"

namespace padchorus::test {
namespace {

std::string cardIds(int card) {
    return card == 1 ? "Launchpad" : card == 2 ? "Launchpad_1" : "";
}

struct NamingCase {
    const char* what;
    std::vector<AlsaListedPort> ports;
    std::vector<std::string> names;
};

class AlsaPortNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(AlsaPortNaming, givesEveryPortANameOfItsOwn) {
    const std::vector<MidiPortInfo> named = nameAlsaPorts(GetParam().ports, &cardIds);
    ASSERT_EQ(named.size(), GetParam().names.size());
    for (size_t index = 0; index < named.size(); ++index) {
        EXPECT_EQ(named[index].name, GetParam().names[index]) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlsaPortNaming,
    ::testing::Values(
        NamingCase{"a single device is client and port as a DAW shows them",
                   {{20, 0, 1, "Launchpad", "Launchpad MIDI 1"}},
                   {"Launchpad:Launchpad MIDI 1"}},
        NamingCase{"two identical cards: the second gets its card id, the first keeps its name",
                   {{20, 0, 1, "Launchpad", "Launchpad MIDI 1"},
                    {24, 0, 2, "Launchpad", "Launchpad MIDI 1"}},
                   {"Launchpad:Launchpad MIDI 1", "Launchpad:Launchpad MIDI 1 (Launchpad_1)"}},
        NamingCase{
            "two programs of one name are numbered in address order",
            {{128, 0, -1, "Synth", "in"}, {129, 0, -1, "Synth", "in"}, {130, 0, -1, "Synth", "in"}},
            {"Synth:in", "Synth:in #2", "Synth:in #3"}},
        NamingCase{"different ports of one device keep their own names",
                   {{20, 0, 1, "Launchpad", "Launchpad MIDI 1"},
                    {20, 1, 1, "Launchpad", "Launchpad MIDI 2"}},
                   {"Launchpad:Launchpad MIDI 1", "Launchpad:Launchpad MIDI 2"}}));

TEST(AlsaPortIdentifiers, areTheAddressSoTwinsStayApart) {
    const std::vector<MidiPortInfo> named =
        nameAlsaPorts({{20, 0, 1, "Pads", "Pads"}, {24, 3, 2, "Pads", "Pads"}}, &cardIds);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].identifier, "20:0");
    EXPECT_EQ(named[1].identifier, "24:3");
}

TEST(AlsaPortKinds, aDriversPortIsHardwareAndAProgramsIsNot) {
    const std::vector<MidiPortInfo> named = nameAlsaPorts(
        {{20, 0, 1, "Pads", "Pads", true}, {128, 0, -1, "Synth", "in", false}}, &cardIds);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_TRUE(named[0].hardware);
    EXPECT_FALSE(named[1].hardware);
}

}  // namespace
}  // namespace padchorus::test

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Eventually.h"
#include "JackEngineWithProbe.h"

namespace padchorus::test {
namespace {

using Bytes = JackProbe::Bytes;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int countMatching(const std::vector<Bytes>& messages,
                  const std::function<bool(const Bytes&)>& pred) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), pred));
}

bool isNoteOn(const Bytes& m, uint8_t channel) {
    return m.size() == 3 && m[0] == 0x90 + channel - 1 && m[2] > 0;
}

bool isNoteOff(const Bytes& m, uint8_t channel) {
    return m.size() == 3 && m[0] == 0x80 + channel - 1;
}

bool isChordTone(uint8_t note) {
    const int pitchClass = note % 12;
    return pitchClass == 0 || pitchClass == 4 || pitchClass == 7;
}

class JackIntegration : public JackEngineWithProbe {
protected:
    JackIntegration() : JackEngineWithProbe("PadChorusProbe") {}

    void holdChord() {
        for (uint8_t note : {60, 64, 67}) probe_->send({0x90, note, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

TEST_F(JackIntegration, aPadHitPlaysAChordToneThatStopsWhenThePadIsReleased) {
    holdChord();
    probe_->send({0x99, 42, 100});
    ASSERT_TRUE(eventually(
        [&] {
            return countMatching(probe_->received(),
                                 [](const Bytes& m) { return isNoteOn(m, 3); }) == 1;
        },
        1000));
    const std::vector<Bytes> afterHit = probe_->received();
    const auto noteOn = std::find_if(afterHit.begin(), afterHit.end(),
                                     [](const Bytes& m) { return isNoteOn(m, 3); });
    const uint8_t note = (*noteOn)[1];
    EXPECT_TRUE(isChordTone(note)) << int(note);
    probe_->send({0x89, 42, 0});
    EXPECT_TRUE(eventually(
        [&] {
            const auto received = probe_->received();
            return std::find(received.begin(), received.end(), Bytes{0x82, note, 0}) !=
                   received.end();
        },
        1000));
}

TEST_F(JackIntegration, aStrumPadPlaysEveryChordToneAndReleasesThemAll) {
    holdChord();
    probe_->send({0x99, 36, 110});
    const auto noteOns = [&] {
        return countMatching(probe_->received(), [](const Bytes& m) { return isNoteOn(m, 3); });
    };
    ASSERT_TRUE(eventually([&] { return noteOns() == 3; }, 2000));
    probe_->send({0x89, 36, 0});
    EXPECT_TRUE(eventually(
        [&] {
            return countMatching(probe_->received(),
                                 [](const Bytes& m) { return isNoteOff(m, 3); }) == 3;
        },
        2000));
    for (const Bytes& m : probe_->received()) {
        if (isNoteOn(m, 3)) {
            EXPECT_TRUE(isChordTone(m[1])) << int(m[1]);
        }
    }
}

TEST_F(JackIntegration, stopSendsAllNotesAndSustainOffBeforeThePortsClose) {
    holdChord();
    probe_->clearReceived();
    engine_->stop();
    const std::vector<Bytes> received = probe_->received();
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : {123, 64}) {
            const Bytes allOff{static_cast<uint8_t>(0xB0 + channel), controller, 0};
            EXPECT_NE(std::find(received.begin(), received.end(), allOff), received.end());
        }
    }
}

TEST_F(JackIntegration, opensAndListsAHardwarePortAndNoticesItComingAndGoing) {
    int deviceChanges = 0;
    engine_->setOnDeviceChange([&] { ++deviceChanges; });
    auto drums = std::make_unique<JackProbe>("Drumkit", true);
    ASSERT_TRUE(drums->ok());
    const auto listed = [&] { return engine_->getDeviceListJson(); };
    EXPECT_TRUE(eventually(
        [&] {
            return contains(listed(), "{\"name\":\"Drumkit:out\",\"online\":true}") &&
                   contains(listed(), "{\"name\":\"Drumkit:in\",\"online\":true}");
        },
        2500))
        << listed();
    EXPECT_TRUE(eventually([&] { return deviceChanges >= 1; }, 1000));

    // The list is read fresh, so only the device-change report shows that the engine noticed.
    drums.reset();
    EXPECT_TRUE(eventually([&] { return deviceChanges >= 2; }, 2500));
    EXPECT_FALSE(contains(listed(), "Drumkit")) << listed();
}

TEST_F(JackIntegration, messagesFromAHardwarePortCarryItsNameAndSendsToItArrive) {
    auto drums = std::make_unique<JackProbe>("Drumkit", true);
    ASSERT_TRUE(eventually(
        [&] {
            return contains(engine_->getDeviceListJson(),
                            "{\"name\":\"Drumkit:in\",\"online\":true}");
        },
        2500));
    engine_->withLockedState([](EngineState& state, PortSender& output) {
        setText(state.config.controllers[1].inputDevice, "Drumkit:out");
        setText(state.config.controllers[1].outputDevice, "Drumkit:in");
        state.applyConfiguration(output);
    });
    holdChord();
    drums->send({0x99, 42, 100});
    EXPECT_TRUE(eventually(
        [&] {
            return countMatching(drums->received(),
                                 [](const Bytes& m) { return isNoteOn(m, 3); }) == 1;
        },
        1000));
    EXPECT_EQ(countMatching(probe_->received(), [](const Bytes& m) { return isNoteOn(m, 3); }), 0);
}

TEST_F(JackIntegration, sendsToAVanishedPortAreDroppedAndTheEngineKeepsPlaying) {
    auto synth = std::make_unique<JackProbe>("Synth", true);
    ASSERT_TRUE(eventually(
        [&] {
            return contains(engine_->getDeviceListJson(),
                            "{\"name\":\"Synth:in\",\"online\":true}");
        },
        2500));
    engine_->withLockedState([](EngineState& state, PortSender& output) {
        setText(state.config.controllers[1].outputDevice, "Synth:in");
        state.applyConfiguration(output);
    });
    holdChord();
    probe_->send({0x99, 42, 100});
    synth.reset();
    ASSERT_TRUE(eventually([&] { return !contains(engine_->getDeviceListJson(), "Synth"); }, 2500));
    for (int hit = 0; hit < 20; ++hit) {
        probe_->send({0x99, 42, 100});
        probe_->send({0x89, 42, 0});
    }
    engine_->withLockedState([](EngineState& state, PortSender& output) {
        setText(state.config.controllers[1].outputDevice, "PadChorus");
        state.applyConfiguration(output);
    });
    holdChord();
    probe_->clearReceived();
    probe_->send({0x99, 42, 100});
    EXPECT_TRUE(eventually(
        [&] {
            return countMatching(probe_->received(),
                                 [](const Bytes& m) { return isNoteOn(m, 3); }) == 1;
        },
        1000));
}

}  // namespace
}  // namespace padchorus::test

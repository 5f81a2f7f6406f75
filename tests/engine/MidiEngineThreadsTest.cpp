#include <atomic>
#include <random>
#include <thread>

#include "EngineFixture.h"

namespace padchorus::test {
namespace {

// Run under ThreadSanitizer by scripts/test: several MIDI threads play (one of them never
// waiting for the lock) while the timer ticks and the message thread saves and loads
// configurations and presets, toggles trace and learn, swaps callbacks and runs the reports.
class MidiEngineThreads : public EngineFixture {
protected:
    static Bytes randomMessage(std::mt19937& random) {
        const uint8_t channel = static_cast<uint8_t>(random() % 16);
        const uint8_t number = static_cast<uint8_t>(30 + random() % 50);
        const uint8_t value = static_cast<uint8_t>(random() % 128);
        switch (random() % 5) {
            case 0:
                return {static_cast<uint8_t>(0x90 | channel), number, value};
            case 1:
                return {static_cast<uint8_t>(0x80 | channel), number, 0};
            case 2:
                return {static_cast<uint8_t>(0xB0 | channel), number, value};
            case 3:
                return {static_cast<uint8_t>(0xD0 | channel), value};
            default:
                return {static_cast<uint8_t>(0xA0 | channel), number, value};
        }
    }

    void playFrom(FakeMidiPorts::Input* input, unsigned seed) {
        std::mt19937 random(seed);
        while (!done_) {
            input->deliver(randomMessage(random));
            ++delivered_;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    // Like a JACK process callback: never waits for the lock.
    void playWithoutWaiting(FakeMidiPorts::Input* input, unsigned seed) {
        std::mt19937 random(seed);
        while (!done_) {
            const Bytes message = randomMessage(random);
            engine_->tryHandleIncomingMidiMessage(*input, message.data(), message.size());
            ++delivered_;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    void churnOnMessageThread(std::mt19937& random, int round) {
        if (round % 25 == 3) configuration_->savePreset("Churn", "");
        if (round % 25 == 13) configuration_->loadPreset("Churn");
        if (round % 10 == 0) {
            configuration_->applyJson(round % 20 == 0 ? "{\"strumDelayMs\":5,\"chordChannel\":1}"
                                                      : "{\"strumDelayMs\":40,\"chordChannel\":2}");
        }
        engine_->setMidiTraceEnabled(round % 3 != 0);
        engine_->startMidiLearn(static_cast<int>(random() % 4) - 1, 0);
        engine_->testPad(1, static_cast<int>(random() % 3));
        if (round % 4 == 0) engine_->setOnPadActivity(nullptr);
        if (round % 4 == 2) engine_->setOnPadActivity([this](int, int) { ++reports_; });
        if (round % 10 == 5) engine_->panic();
        engine_->getDeviceListJson();
        deliverPostedReports();
    }

    std::atomic<bool> done_{false};
    std::atomic<long> delivered_{0};
    std::atomic<long> reports_{0};
};

TEST_F(MidiEngineThreads, manyMidiThreadsTheTimerAndConfigurationChangesShareTheEngineSafely) {
    startEngineWithRealTimer();
    engine_->setOnMidiTrace(
        [this](const std::string&, int, int, int, const std::string&) { ++reports_; });
    engine_->setOnMidiLearn([this](int) { ++reports_; });
    std::vector<std::thread> players;
    players.emplace_back([this] { playFrom(ports_->openInputFor(virtualKey()), 1); });
    players.emplace_back([this] { playFrom(ports_->openInputFor(virtualKey()), 2); });
    players.emplace_back([this] { playFrom(ports_->openInputFor("keys-1"), 3); });
    players.emplace_back([this] { playWithoutWaiting(ports_->openInputFor(virtualKey()), 5); });

    std::mt19937 random(4);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        churnOnMessageThread(random, round);
    }
    done_ = true;
    for (std::thread& player : players) player.join();
    engine_->panic();
    deliverPostedReports();

    EXPECT_GT(delivered_.load(), 100);
    EXPECT_GT(reports_.load(), 0);

    ASSERT_TRUE(configuration_->applyJson("{\"chordChannel\":1}"));
    ports_->clearSent();
    for (uint8_t note : {60, 64, 67}) sendToVirtualInput({0x90, note, 100});
    ASSERT_TRUE(eventually([&] {
        return engine_->withLockedState(
            [](EngineState& state, PortSender&) { return !state.chordSet.empty(); });
    }));
    engine_->testPad(1, 2);
    EXPECT_TRUE(eventually([&] {
        const std::vector<Bytes> sent = ports_->sentTo(virtualKey());
        return std::any_of(sent.begin(), sent.end(),
                           [](const Bytes& m) { return m[0] == 0x92 && m[2] > 0; });
    }));
}

}  // namespace
}  // namespace padchorus::test

#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "FakeMidiPorts.h"
#include "ManualTimer.h"
#include "config/ConfigPaths.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"

namespace padchorus::test {

// An engine on fake ports: the hardware ports "Keys" (input) and "Synth" (output) exist
// besides the virtual ports, and the default configuration is in force.
class EngineFixture : public ::testing::Test {
protected:
    // The tests of one run share a configuration folder, and a test that saves leaves its
    // file behind: each starts from the defaults again.
    EngineFixture() {
        QFile::remove(configFilePath());
        ports_->inputs = {{"Keys", "keys-1", true}};
        ports_->outputs = {{"Synth", "synth-1", true}};
    }

    // The engine ticks only when the test calls tickUntil.
    void startEngine() {
        engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_),
                                               std::unique_ptr<EngineTimer>(timer_));
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
    }

    // The engine ticks on its own real-time thread, as in the program.
    void startEngineWithRealTimer() {
        delete timer_;
        timer_ = nullptr;
        engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_));
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
    }

    // A refresh finishes on the event loop once the virtual input had time to go away.
    void refreshAndWait() {
        engine_->refreshMidiDevices();
        ASSERT_TRUE(eventually([&] {
            QCoreApplication::processEvents();
            return !ports_->virtualPortsSupported || ports_->openInputFor(virtualKey()) != nullptr;
        }));
    }

    void editConfig(const std::function<void(Config&)>& edit) {
        engine_->withLockedState([&](EngineState& state, PortSender& output) {
            edit(state.config);
            state.applyConfiguration(output);
        });
    }

    void sendToVirtualInput(const Bytes& message) { deliver(virtualKey(), message); }
    void sendFromKeys(const Bytes& message) { deliver("keys-1", message); }

    void deliver(const std::string& key, const Bytes& message) {
        FakeMidiPorts::Input* input = ports_->openInputFor(key);
        ASSERT_NE(input, nullptr) << key << " is not open";
        input->deliver(message);
    }

    static std::string virtualKey() { return FakeMidiPorts::virtualKey("PadChorus"); }

    // Runs the reports that the engine posted to the message thread.
    static void deliverPostedReports() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Steps the engine until pred holds, for at most timeoutMs of real time (the core times
    // its notes by the system clock).
    bool tickUntil(const std::function<bool()>& pred, int timeoutMs = 1000) {
        return eventually(
            [&] {
                timer_->tick();
                return pred();
            },
            timeoutMs);
    }

    // Steps the engine until nothing is left for a later step to do.
    void tickUntilIdle() {
        ASSERT_TRUE(tickUntil([&] {
            return engine_->withLockedState(
                [](EngineState& state, PortSender&) { return !state.needsTick(); });
        }));
    }

    // Waits until pred holds, for at most timeoutMs.
    static bool eventually(const std::function<bool()>& pred, int timeoutMs = 1000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    FakeMidiPorts* ports_ = new FakeMidiPorts;  // owned by the engine once it is created
    ManualTimer* timer_ = new ManualTimer;      // likewise
    std::unique_ptr<MidiEngine> engine_;
    // Changes, saves and presets, as the page's requests make them.
    std::unique_ptr<ConfigSession> configuration_;
};

}  // namespace padchorus::test

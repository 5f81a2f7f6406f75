#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "FakeMidiPorts.h"
#include "engine/MidiEngine.h"

namespace padchorus::test {

// An engine on fake ports: "Keys" (input) and "Synth" (output) exist besides the virtual
// ports, and the default configuration is in force.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        ports_->inputs = {{"Keys", "keys-1"}};
        ports_->outputs = {{"Synth", "synth-1"}};
    }

    void startEngine() {
        engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_));
        engine_->start();
    }

    void editConfig(const std::function<void(Config&)>& edit) {
        engine_->withLockedState([&](EngineState& state, RtMidiInterface& output) {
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
    std::unique_ptr<MidiEngine> engine_;
};

}  // namespace padchorus::test

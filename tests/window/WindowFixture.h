#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeMidiPorts.h"
#include "PageDriver.h"
#include "TempConfigHome.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus::test {

// A configuration window over an engine on fake ports, its configuration in a temporary home.
class WindowFixture : public padchorus::testing::TempConfigHome {
protected:
    void SetUp() override {
        TempConfigHome::SetUp();
        engine_ = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports_));
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        window_ = std::make_unique<ConfigWindow>(*engine_, *configuration_);
        page_ = std::make_unique<PageDriver>(*window_);
    }

    void TearDown() override {
        page_.reset();
        window_.reset();
        engine_->stop();
    }

    void sendToEngine(const Bytes& message) {
        ports_->openInputFor(FakeMidiPorts::virtualKey("PadChorus"))->deliver(message);
    }

    FakeMidiPorts* ports_ = new FakeMidiPorts;
    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
    std::unique_ptr<ConfigWindow> window_;
    std::unique_ptr<PageDriver> page_;
};

}  // namespace padchorus::test

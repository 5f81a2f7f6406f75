#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "JackProbe.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "engine/jack/JackMidiPorts.h"

namespace padchorus::test {

// The engine runs in this process on the JACK server that scripts/with-jack started, linked
// both ways to a probe client. The probe's client name contains the product name, so the
// engine's scan leaves its ports alone and every message reaches the engine once, through the
// virtual input.
class JackEngineWithProbe : public ::testing::Test {
protected:
    explicit JackEngineWithProbe(const char* probeName) : probeName_(probeName) {}

    void SetUp() override {
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr) {
            GTEST_SKIP() << "needs a JACK server: run through scripts/with-jack";
        }
        engine_ = std::make_unique<MidiEngine>(createJackMidiPorts());
        configuration_ = std::make_unique<ConfigSession>(*engine_);
        engine_->start();
        probe_ = std::make_unique<JackProbe>(probeName_, false);
        ASSERT_TRUE(probe_->ok());
        const std::string engineIn = probe_->findPort("^PadChorus:in$", JackPortIsInput);
        const std::string engineOut = probe_->findPort("^PadChorus:out$", JackPortIsOutput);
        ASSERT_FALSE(engineIn.empty());
        ASSERT_FALSE(engineOut.empty());
        ASSERT_TRUE(probe_->connect(probe_->outputPort(), engineIn));
        ASSERT_TRUE(probe_->connect(engineOut, probe_->inputPort()));
    }

    void TearDown() override {
        if (engine_) engine_->stop();
    }

    std::unique_ptr<MidiEngine> engine_;
    std::unique_ptr<ConfigSession> configuration_;
    std::unique_ptr<JackProbe> probe_;

private:
    const char* probeName_;
};

}  // namespace padchorus::test

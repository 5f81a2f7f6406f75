#pragma once

#include <string>
#include <vector>

#include "ConfigJson.h"
#include "CoreFixture.h"
#include "NoteStreamChecker.h"

namespace padchorus::test {

// One input message, or a panic, at a time in ms after the performance starts.
struct Input {
    enum Kind { On, Off, CC, Panic };
    uint32_t time;
    Kind kind;
    uint8_t channel = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    const char* device = nullptr;
};

// A performance written out message by message. The configuration is JSON laid over the
// defaults, as the program loads it, and the input is delivered as the host delivers it: raw
// messages, each millisecond before its tick. Every note started must also have ended.
class ScriptedPerformance : public CoreTest {
protected:
    void configure(const char* json) {
        midi.now = 0;
        config.resetToDefaults();
        ASSERT_TRUE(readConfigJson(config, json));
        apply();
    }

    // Plays the input up to `until` and returns the note messages sent, in order.
    std::vector<Sent> perform(const std::vector<Input>& inputs, uint32_t until) {
        size_t next = 0;
        for (uint32_t t = 0; t <= until; ++t) {
            midi.now = t;
            for (; next < inputs.size() && inputs[next].time == t; ++next) deliver(inputs[next]);
            tick();
        }
        NoteStreamChecker checker;
        checker.check(midi.sent);
        EXPECT_EQ(checker.sounding(), std::vector<std::string>{});
        EXPECT_EQ(checker.faults(), std::vector<std::string>{});
        std::vector<Sent> notes;
        for (const Sent& sent : midi.sent) {
            if (sent.kind == Sent::NoteOn || sent.kind == Sent::NoteOff) notes.push_back(sent);
        }
        return notes;
    }

    void deliver(const Input& input) {
        if (input.kind == Input::Panic) {
            engine.core.panic();
            return;
        }
        const uint8_t status = input.kind == Input::On    ? 0x90
                               : input.kind == Input::Off ? 0x80
                                                          : 0xB0;
        const uint8_t bytes[3] = {static_cast<uint8_t>(status | (input.channel - 1)), input.data1,
                                  input.data2};
        engine.dispatchMessage(bytes, sizeof bytes, input.device);
    }
};

}  // namespace padchorus::test

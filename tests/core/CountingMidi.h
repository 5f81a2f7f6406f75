#pragma once

#include <cstdint>

#include "MidiInterface.h"

namespace padchorus {

// Counts sends without storing them, so the output itself never allocates or slows the
// engine down; for allocation tests and benchmarks. The test or benchmark owns the clock.
class CountingMidi : public MidiInterface {
public:
    void noteOn(uint8_t, uint8_t, uint8_t, const char*) override { ++sends; }
    void noteOff(uint8_t, uint8_t, uint8_t, const char*) override { ++sends; }
    void controlChange(uint8_t, uint8_t, uint8_t, const char*) override { ++sends; }
    void channelPressure(uint8_t, uint8_t, const char*) override { ++sends; }
    uint32_t millis() override { return now; }
    void flush() override {}

    uint32_t now = 10000;
    long sends = 0;
};

}  // namespace padchorus

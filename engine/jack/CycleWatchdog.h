#pragma once

#include <cstdint>

namespace padchorus {

// Tells when the JACK server keeps running cycles but none of them reaches our client.
//
// The server does not wake every client itself: a client that reads another one's output is
// woken by that client. The other program's libjack can keep a stale wake-up object in our
// client's place (one left by a short-lived client that closed while that program was
// opening), and then our process callback is never called again although every other client
// runs on. Only closing and opening our client again makes that program take a fresh one.
class CycleWatchdog {
public:
    // ourCycles counts our process callbacks, serverFrames is the frame time of the server's
    // current cycle; stalled once the server has run stallFrames frames since our last cycle.
    // A server that stops altogether is not a stall.
    bool stalled(uint64_t ourCycles, uint32_t serverFrames, uint32_t stallFrames) {
        if (!watching_ || ourCycles != lastCycles_) {
            watching_ = true;
            lastCycles_ = ourCycles;
            framesAtLastCycle_ = serverFrames;
            return false;
        }
        // Unsigned difference: the frame time wraps around.
        return static_cast<uint32_t>(serverFrames - framesAtLastCycle_) >= stallFrames;
    }

    // Starts afresh, as for a newly opened client.
    void reset() { watching_ = false; }

private:
    bool watching_ = false;
    uint64_t lastCycles_ = 0;
    uint32_t framesAtLastCycle_ = 0;
};

}  // namespace padchorus

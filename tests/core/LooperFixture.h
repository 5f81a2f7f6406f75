#pragma once

#include "CoreFixture.h"

namespace padchorus::test {

// A drum kit on channel 10 whose connections play kick, snare and hi-hat on channel 3, and a
// looper pedal board on channel 16: the pedal for each action is the note of the action's
// code (RECORD_TOGGLE 0 ... FRIPPERTRONICS_TOGGLE 6).
class LooperTest : public CoreTest {
protected:
    static constexpr uint8_t kDrumChannel = 10;
    static constexpr uint8_t kOutputChannel = 3;
    static constexpr uint8_t kPedalChannel = 16;
    static constexpr uint8_t kKick = 36;
    static constexpr uint8_t kSnare = 38;
    static constexpr uint8_t kHiHat = 42;

    void useLooper(uint8_t decay = 0) {
        config.looperEnabled = true;
        config.frippertronicsDecay = decay;
        const LooperAction actions[] = {LooperAction::RECORD_TOGGLE,
                                        LooperAction::STOP,
                                        LooperAction::CLEAR,
                                        LooperAction::UNDO,
                                        LooperAction::TRANSPOSE_TOGGLE,
                                        LooperAction::PANIC,
                                        LooperAction::FRIPPERTRONICS_TOGGLE};
        config.looperControlCount = 0;
        for (LooperAction action : actions) {
            config.looperControls[config.looperControlCount++] =
                LooperControl{false, kPedalChannel, static_cast<uint8_t>(action), action};
        }
        ControllerConfig& drums = addDrumController(kDrumChannel, kOutputChannel);
        drums.connections[0] = Connection{kKick, kKick, 0};
        drums.connections[1] = Connection{kSnare, kSnare, 0};
        drums.connections[2] = Connection{kHiHat, kHiHat, 0};
        drums.connectionCount = 3;
        apply();
    }

    // Steps on a pedal now; the engine ticks in the same millisecond.
    void press(LooperAction action) {
        noteOn(kPedalChannel, static_cast<uint8_t>(action));
        noteOff(kPedalChannel, static_cast<uint8_t>(action));
        tick();
    }
    void hit(uint8_t pad, uint8_t velocity) {
        noteOn(kDrumChannel, pad, velocity);
        tick();
    }
    void release(uint8_t pad) {
        noteOff(kDrumChannel, pad);
        tick();
    }
    // Advances the clock to `time`, ticking every millisecond on the way.
    void runTo(uint32_t time) { runFor(time - midi.now); }

    // What the player hears live (the controller's port) and what the looper replays
    // (the default port).
    static Sent live(uint8_t note, uint8_t velocity, uint32_t time) {
        return on(note, velocity, kOutputChannel, time);
    }
    static Sent liveOff(uint8_t note, uint32_t time) { return off(note, kOutputChannel, time); }
    static Sent replay(uint8_t note, uint8_t velocity, uint32_t time) {
        return on(note, velocity, kOutputChannel, time, "");
    }
    static Sent replayOff(uint8_t note, uint32_t time) {
        return off(note, kOutputChannel, time, "");
    }

    // Records a one-kick take of `lengthMs`: armed at 1100, kick (velocity 100, held 100 ms)
    // at 1200, closed at 1200 + lengthMs. The loop's reference tick is the closing one, so
    // each pass replays the kick 1 ms after its start.
    void recordKickLoop(uint32_t lengthMs) {
        runTo(1100);
        press(LooperAction::RECORD_TOGGLE);
        runTo(1200);
        hit(kKick, 100);
        runTo(1300);
        release(kKick);
        runTo(1200 + lengthMs);
        press(LooperAction::RECORD_TOGGLE);
        take();
    }

    Looper& looper() { return engine.looper; }
};

}  // namespace padchorus::test

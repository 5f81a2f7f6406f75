#pragma once

#include <cstddef>
#include <cstdint>

#include "BassVoice.h"
#include "ChordSet.h"
#include "ConfigChange.h"
#include "EngineCore.h"
#include "IncomingMessage.h"
#include "Looper.h"
#include "MidiInterface.h"
#include "NoteStreamGuard.h"
#include "config/Config.h"

namespace padchorus {

// Everything the engine core works on, owned together so that the program and the offline
// renderer rebuild, tick and feed it the same way. Not thread-safe: the caller holds its lock.
struct EngineState {
    Config config;
    ChordSet chordSet;
    BassVoice bassVoices[kMaxControllers];
    Looper looper;
    EngineCore core;
    // Everything the engine sends passes through it; it outlives configurations, because the
    // notes it knows to be sounding do.
    NoteStreamGuard noteStream;
    // Which controllers got a bass voice at the last apply; the tick reads this instead of
    // scanning every pad each millisecond.
    bool bassVoiceInUse[kMaxControllers] = {};

    // Rebuilds the core's working state from config; the order matters because attach()
    // empties the bass-voice slots that are filled afterwards.
    void applyConfiguration(MidiInterface& output);
    // A new configuration while the engine runs (a save, a preset, an import), after a first
    // applyConfiguration: only as audible as the change requires (see ConfigChange).
    ConfigChange changeConfiguration(const Config& next);
    // One timer step: the core's tick, then every bass voice that is in use.
    void tick();
    // Whether the next tick has anything to do (see EngineCore::needsTick).
    bool needsTick() const;
    // Hands one incoming channel message to the core as the host does: a note-on with
    // velocity 0 is a note-off, release velocities are dropped, polyphonic aftertouch and
    // non-channel messages are ignored. device follows sourceDeviceName (DeviceMatch.h).
    void dispatchMessage(const uint8_t* bytes, size_t size, const char* device);
    void dispatchMessage(const IncomingMessage& message, const char* device);
    // The editor's pad test: the pad played as if hit at a fixed, clearly audible velocity.
    void testPad(int controllerIndex, int padIndex);
    // All notes off: the core's panic, then every bass voice stopped.
    void stopAll();

    bool controllerHasBassVoice(int controllerIndex) const;

private:
    void attachBassVoices();
};

}  // namespace padchorus

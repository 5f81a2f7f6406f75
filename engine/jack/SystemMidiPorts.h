#pragma once

#include <memory>

#include "engine/MidiPorts.h"

namespace padchorus {

// The MIDI backend the program runs on: the ALSA sequencer (RtMidi) when the system has one,
// else a running JACK server on the JACK layer, else none (the engine then runs without ports).
// PADCHORUS_MIDI_API=alsa|jack forces one; a forced JACK backend waits for a server to appear.
// Runs on the message thread.
std::unique_ptr<MidiPortSystem> createSystemMidiPorts();

}  // namespace padchorus

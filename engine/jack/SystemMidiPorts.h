#pragma once

#include <memory>

#include "engine/MidiPorts.h"

namespace padchorus {

// The MIDI backend the program runs on: the ALSA sequencer (engine/alsa) when the system has
// one, else a running JACK server (this layer), else none (the engine then runs without ports).
// PADCHORUS_MIDI_API=alsa or jack, in any case, forces one (a forced JACK backend waits for a
// server to appear; a forced ALSA backend without a sequencer runs without ports); any other
// value leaves the choice automatic.
// Runs on the message thread.
std::unique_ptr<MidiPortSystem> createSystemMidiPorts();

}  // namespace padchorus

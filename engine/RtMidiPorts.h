#pragma once

#include <memory>
#include <string>

#include "MidiPorts.h"

namespace padchorus {

// The MIDI backend the program runs on: the ALSA sequencer when the system has one, else a
// running JACK server (its own layer, engine/jack), else none (the engine then runs without
// ports). PADCHORUS_MIDI_API=alsa|jack forces one; forced JACK waits for a server to appear.
// Runs on the message thread.
std::unique_ptr<MidiPortSystem> createSystemMidiPorts();

// Port system over one RtMidi backend; apiName is "alsa" or "jack".
std::unique_ptr<MidiPortSystem> createRtMidiPorts(const std::string& apiName);

// A port system that lists nothing and opens nothing.
std::unique_ptr<MidiPortSystem> createNoMidiPorts();

}  // namespace padchorus

#pragma once

#include <memory>
#include <string>

#include "MidiPorts.h"

namespace padchorus {

// Port system over RtMidi's ALSA sequencer backend (apiName "alsa"); JACK has its own layer
// (engine/jack). Null for any other name or when the backend cannot be opened.
std::unique_ptr<MidiPortSystem> createRtMidiPorts(const std::string& apiName);

// A port system that lists nothing and opens nothing.
std::unique_ptr<MidiPortSystem> createNoMidiPorts();

// True when the system has an ALSA sequencer this program may use.
bool alsaSequencerPresent();

}  // namespace padchorus

#pragma once

#include <memory>

#include "engine/MidiPorts.h"

namespace padchorus {

// The port layer over one JACK client named "PadChorus": its virtual ports, and for every other
// program's MIDI port the engine opens, one port of that client connected to it. Port changes
// are reported from JACK's own callbacks. When the server goes away the layer keeps running
// without ports, says so once on standard error and reconnects when a server answers again.
// Runs on the message thread; without a running Qt application nothing is watched and no
// reconnection is attempted.
std::unique_ptr<MidiPortSystem> createJackMidiPorts();

// The same, but nullptr when no JACK server answers right now. The client that asked is the
// one the layer keeps: a client opened only to ask, and closed again at once, can leave
// another program's libjack waking a client that is gone.
std::unique_ptr<MidiPortSystem> createJackMidiPortsIfServerRuns();

}  // namespace padchorus

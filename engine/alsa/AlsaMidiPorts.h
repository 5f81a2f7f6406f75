#pragma once

#include <memory>

#include "engine/MidiPorts.h"

namespace padchorus {

// The port layer on the ALSA sequencer: one client "PadChorus" for the whole program, told
// of port changes by the system. nullptr when there is no sequencer. Message thread.
std::unique_ptr<MidiPortSystem> createAlsaMidiPorts();

}  // namespace padchorus

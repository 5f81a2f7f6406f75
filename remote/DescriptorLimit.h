#pragma once

namespace padchorus {

// Raises the soft limit on open files toward the hard one (at most kWantedDescriptors) and
// returns the soft limit in force afterwards.
int raiseDescriptorLimit();

constexpr int kWantedDescriptors = 8192;

// How many connections the remote editor keeps open at most, with a soft limit of
// descriptors: half of them, so MIDI ports, the configuration files and the JACK client
// always find descriptors, and never more than the server needs.
int connectionCapFor(int descriptorLimit);

}  // namespace padchorus

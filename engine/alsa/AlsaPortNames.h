#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/MidiPorts.h"

namespace padchorus {

// One sequencer port as listed by the system, before it gets the name users see.
struct AlsaListedPort {
    int client = 0;
    int port = 0;
    int card = -1;  // the sound card behind a kernel client, -1 for programs
    std::string clientName;
    std::string portName;
    bool kernel = false;  // a driver's port (a card, a MIDI interface), not a program's
};

// Names ports the way a DAW shows them, "client:port", and identifies each by its address
// "client:port" in numbers. The ports come in address order; the first of several with one
// name keeps it (a configuration naming it still works when a twin is plugged in), the others
// get their card's id (stable across replugging) or, for programs, their number among the
// twins, so a configuration can name each. Runs on the message thread.
std::vector<MidiPortInfo> nameAlsaPorts(const std::vector<AlsaListedPort>& ports,
                                        const std::function<std::string(int card)>& cardId);

}  // namespace padchorus

#pragma once

#include <string>

#include "PagePayload.h"
#include "engine/MidiLossCounts.h"

// The page events made from the engine's four reports, the same for every transport.
namespace padchorus {

struct PageEvent {
    std::string name;
    PagePayload payload;
};

PageEvent deviceChangeEvent();
PageEvent midiLearnEvent(int note);
// deviceAndTime is the port name and the trace time joined by "|"; a port name may hold "|"
// itself, so only the last one separates them.
PageEvent midiTraceEvent(const std::string& type, int channel, int number, int value,
                         const std::string& deviceAndTime);
PageEvent padActivityEvent(int controllerIndex, int padIndex);
// The MIDI messages the engine lost so far, by where; the trace panel shows them.
PageEvent midiLostEvent(const MidiLossCounts& counts);

}  // namespace padchorus

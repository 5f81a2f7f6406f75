#pragma once

#include <string>
#include <vector>

#include "RenderTypes.h"

namespace padchorus {

struct SoundingNote {
    std::string port;
    uint8_t channel;
    uint8_t note;
};

// Notes left on at the end of a render, ordered by output port (in order of first use), channel
// and note. A note-on ends with a later note-off (or a note-on with velocity 0) on the same
// port, channel and note, or with All Notes Off (controller 123) on that port and channel, as a
// synthesiser would. Sends that name no device reach the "PadChorus" port.
std::vector<SoundingNote> notesStillSounding(const Rendering& rendering);

// The lines written to standard error after a render: counts (the events read are the events
// the render used), each note left sounding, and a note when no chord was held at all.
std::string renderSummary(const Rendering& rendering);

}  // namespace padchorus

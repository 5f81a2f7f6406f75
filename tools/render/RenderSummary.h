#pragma once

#include <string>
#include <vector>

#include "RenderTypes.h"

namespace padchorus {

struct SoundingNote {
    uint16_t device;
    uint8_t channel;
    uint8_t note;
};

// Notes left on at the end of a render, ordered by device, channel and note. A note-on ends
// with a later note-off (or a note-on with velocity 0) for the same device, channel and note, or
// with All Notes Off (controller 123) on that device and channel, as a synthesiser would.
std::vector<SoundingNote> notesStillSounding(const Rendering& rendering);

// The lines written to standard error after a render: counts, then each note left sounding.
std::string renderSummary(size_t eventsRead, const Rendering& rendering);

}  // namespace padchorus

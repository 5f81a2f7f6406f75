#pragma once

namespace padchorus {

// Told by the engine core each time an incoming note or a pad test hits a pad of a controller
// that takes it (for a note-to-CC converter, the index of the rule the note matched), so the
// editor can flash exactly the pads the core acted on.
//
// Called with the host's engine lock held, on the MIDI input, timer or message thread:
// implementations must not block, allocate or call back into the engine.
class PadActivityObserver {
public:
    virtual ~PadActivityObserver() = default;
    virtual void padHit(int controllerIndex, int padIndex) = 0;
};

}  // namespace padchorus

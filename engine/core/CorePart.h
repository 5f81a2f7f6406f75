#pragma once

#include <cstdint>

#include "ChordSet.h"
#include "CoreTypes.h"
#include "DeviceMatch.h"
#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

// What every part of the core works with: the configuration, the held chord, the output and
// the clock reading of the message or tick being handled. EngineCore binds it and sets the
// clock at each entry point; the parts read it.
struct CoreContext {
    const Config* config = nullptr;
    ChordSet* chord = nullptr;
    MidiInterface* output = nullptr;
    uint32_t now = 0;
};

// A part's link to another part of the same core, or to the context they share. Assigning
// one core to another copies the state of every part but leaves each core's parts linked to
// their own siblings, so that a copy (a benchmark's snapshot) works on its own.
template <typename T>
class PartLink {
public:
    PartLink(T& target) : target_(&target) {}  // implicit, so that links read as references
    PartLink(const PartLink&) = default;
    PartLink& operator=(const PartLink&) { return *this; }

    T* operator->() const { return target_; }
    T& operator*() const { return *target_; }

private:
    T* target_;
};

// The base of the core's parts: each owns its own state and reaches the shared context
// through these, never another part's state.
class CorePart {
protected:
    explicit CorePart(CoreContext& context) : context_(context) {}

    const Config& config() const { return *context_->config; }
    ChordSet& chord() const { return *context_->chord; }
    MidiInterface& output() const { return *context_->output; }
    uint32_t now() const { return context_->now; }
    // Entry points that parts reach directly (the latch pedal, a pad test) read the clock
    // themselves, as the engine's own entry points do.
    void readClock() { context_->now = context_->output->millis(); }

private:
    PartLink<CoreContext> context_;
};

// Whether an enabled controller takes a message on this channel from this source.
inline bool controllerListens(const ControllerConfig& controller, uint8_t channel,
                              const char* sourceDevice) {
    return controller.enabled && controller.inputChannel == channel &&
           acceptsDevice(controller, sourceDevice);
}

// The controller's pad for a key, or nullptr.
inline const PadConfig* padForKey(const ControllerConfig& controller, uint8_t key) {
    const int count = clampedCount(controller.padCount, kMaxPads);
    for (int i = 0; i < count; ++i) {
        if (controller.pads[i].note == key) return &controller.pads[i];
    }
    return nullptr;
}

}  // namespace padchorus

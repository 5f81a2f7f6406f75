#pragma once

#include <cstdint>

#include "ControlChangeState.h"
#include "CorePart.h"
#include "CoreTypes.h"

namespace padchorus {

class ChordExpansion;
class ChordInput;
class ChordOutputs;
class LooperLink;
class NoteLifetimes;

// Control changes: strum volume and CC strum, zone pedals, the latch pedal, looper controls,
// sustain passthrough, CC routing, CC-to-note conversion and the chord type control.
class ControlChanges : private CorePart {
public:
    struct Parts {
        PartLink<NoteLifetimes> lifetimes;
        PartLink<ChordInput> chordInput;
        PartLink<ChordOutputs> chordOutputs;
        PartLink<ChordExpansion> expansion;
        PartLink<LooperLink> looper;
    };

    ControlChanges(CoreContext& context, const Parts& parts) : CorePart(context), parts_(parts) {}

    void handleControlChange(uint8_t channel, uint8_t number, uint8_t value,
                             const char* sourceDevice);
    // The zone (0..3) the zone controller selected for an input channel; 0 outside 1..16.
    uint8_t zoneForChannel(uint8_t channel) const;
    // The transformers' memory back to its start, except the conversion volume, which is not
    // resent on a reload, and the zones, which are where the player's pedals still are.
    void reset();
    void forgetZones();

private:
    void applyStrumVolume(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void ccStrum(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void strumToChordTone(const ControllerConfig& controller, int index, uint8_t value);
    bool zoneControlTakes(uint8_t channel, uint8_t number, uint8_t value);
    void setZone(const ControllerConfig& controller, uint8_t channel, uint8_t value);
    bool latchControlTakes(uint8_t channel, uint8_t number, const char* sourceDevice) const;
    void routeControlChange(uint8_t channel, uint8_t number, uint8_t value,
                            const char* sourceDevice);
    void sendOnMaskedChannels(const CCRoute& route, uint8_t value, const char* device);
    void applyConversionVolume(uint8_t channel, uint8_t number, uint8_t value,
                               const char* sourceDevice);
    void controlChangeToNote(uint8_t channel, uint8_t number, uint8_t value,
                             const char* sourceDevice);
    void chordTypeControl(uint8_t number, uint8_t value, const char* sourceDevice);
    bool anyControllerOnDevice(const char* sourceDevice) const;

    Parts parts_;
    ControlChangeState state_;
    uint8_t zones_[kChannels + 1] = {};  // indexed by channel 1..16
};

}  // namespace padchorus

#pragma once

#include <alsa/asoundlib.h>

#include <memory>

#include "AlsaSequencer.h"
#include "engine/MidiPorts.h"

namespace padchorus {

// Sends from one of our ports, either to one destination or to everyone connected to it.
// Delivery is direct (no queue) and non-blocking: when the system's pool is full the message
// is dropped rather than waited for.
class AlsaOutput : public MidiOutputPort {
public:
    // Message thread. From the private output, linked to the destination while open;
    // nullptr when the destination refuses the link.
    static std::unique_ptr<AlsaOutput> toDestination(AlsaSequencer& sequencer,
                                                     const snd_seq_addr_t& destination);
    // From the public port to whoever connected to it.
    static std::unique_ptr<AlsaOutput> toSubscribers(AlsaSequencer& sequencer);
    ~AlsaOutput() override;

    // Any thread, with the engine lock held (which keeps the encoder to one caller).
    void send(const uint8_t* bytes, size_t size) override;

private:
    AlsaOutput(AlsaSequencer& sequencer, int fromPort, bool toSubscribers,
               snd_seq_addr_t destination, snd_midi_event_t* encoder);
    void address(snd_seq_event_t& event) const;

    AlsaSequencer& sequencer_;
    snd_seq_t* seq_;
    int fromPort_;
    bool toSubscribers_;
    snd_seq_addr_t destination_;
    snd_midi_event_t* encoder_;
};

}  // namespace padchorus

#pragma once

#include <alsa/asoundlib.h>

#include <memory>

#include "engine/MidiPorts.h"

namespace padchorus {

// Sends from one of our ports, either to one destination or to everyone connected to it.
// Delivery is direct (no queue) and non-blocking: when the system's pool is full the message
// is dropped rather than waited for.
class AlsaOutput : public MidiOutputPort {
public:
    // Message thread; nullptr when no encoder can be made.
    static std::unique_ptr<AlsaOutput> toDestination(snd_seq_t* seq, int fromPort,
                                                     const snd_seq_addr_t& destination);
    static std::unique_ptr<AlsaOutput> toSubscribers(snd_seq_t* seq, int fromPort);
    ~AlsaOutput() override;

    // Any thread, with the engine lock held (which keeps the encoder to one caller).
    void send(const uint8_t* bytes, size_t size) override;

private:
    AlsaOutput(snd_seq_t* seq, int fromPort, bool toSubscribers, snd_seq_addr_t destination,
               snd_midi_event_t* encoder);
    void address(snd_seq_event_t& event) const;

    snd_seq_t* seq_;
    int fromPort_;
    bool toSubscribers_;
    snd_seq_addr_t destination_;
    snd_midi_event_t* encoder_;
};

}  // namespace padchorus

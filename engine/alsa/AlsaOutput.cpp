/*
 * Turns raw MIDI bytes into sequencer events with an alsa-lib encoder and sends each directly from
 * one of our ports, either to one linked destination or to whoever subscribed to the public port.
 * The factories build the encoder first and, for a destination, also make the link. The destructor
 * undoes that link and frees the encoder.
 */
#include "AlsaOutput.h"

namespace padchorus {

namespace {

constexpr size_t kEncodeBufferBytes = 256;

snd_midi_event_t* newEncoder() {
    snd_midi_event_t* encoder = nullptr;
    return snd_midi_event_new(kEncodeBufferBytes, &encoder) < 0 ? nullptr : encoder;
}

}  // namespace

// The encoder is freed here when the link is refused. Once the constructor runs, the AlsaOutput
// owns the encoder and frees it in its destructor.
std::unique_ptr<AlsaOutput> AlsaOutput::toDestination(AlsaSequencer& sequencer,
                                                      const snd_seq_addr_t& destination) {
    snd_midi_event_t* encoder = newEncoder();
    if (encoder == nullptr) return nullptr;
    if (!sequencer.linkTo(destination)) {
        snd_midi_event_free(encoder);
        return nullptr;
    }
    return std::unique_ptr<AlsaOutput>(
        new AlsaOutput(sequencer, sequencer.privateOutput(), false, destination, encoder));
}

std::unique_ptr<AlsaOutput> AlsaOutput::toSubscribers(AlsaSequencer& sequencer) {
    snd_midi_event_t* encoder = newEncoder();
    if (encoder == nullptr) return nullptr;
    return std::unique_ptr<AlsaOutput>(
        new AlsaOutput(sequencer, sequencer.publicPort(), true, {}, encoder));
}

AlsaOutput::AlsaOutput(AlsaSequencer& sequencer, int fromPort, bool toSubscribers,
                       snd_seq_addr_t destination, snd_midi_event_t* encoder)
    : sequencer_(sequencer),
      seq_(sequencer.handle()),
      fromPort_(fromPort),
      toSubscribers_(toSubscribers),
      destination_(destination),
      encoder_(encoder) {}

AlsaOutput::~AlsaOutput() {
    if (!toSubscribers_) sequencer_.unlinkTo(destination_);
    snd_midi_event_free(encoder_);
}

// Each encode call consumes bytes until it completes one event or the bytes run out. An unfinished
// message leaves the event as SND_SEQ_EVENT_NONE, and nothing is sent. A return of 0 or less drops
// the rest of the buffer.
void AlsaOutput::send(const uint8_t* bytes, size_t size) {
    // A message cut short earlier must not become the start of this one.
    snd_midi_event_reset_encode(encoder_);
    while (size > 0) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        const long used = snd_midi_event_encode(encoder_, bytes, static_cast<long>(size), &event);
        if (used <= 0) return;
        bytes += used;
        size -= static_cast<size_t>(used);
        if (event.type == SND_SEQ_EVENT_NONE) continue;
        address(event);
        snd_seq_event_output_direct(seq_, &event);
    }
}

// Direct events skip any queue. Subscriber events go to every port connected to fromPort_;
// otherwise the one destination is named.
void AlsaOutput::address(snd_seq_event_t& event) const {
    snd_seq_ev_set_source(&event, fromPort_);
    if (toSubscribers_) {
        snd_seq_ev_set_subs(&event);
    } else {
        snd_seq_ev_set_dest(&event, destination_.client, destination_.port);
    }
    snd_seq_ev_set_direct(&event);
}

}  // namespace padchorus

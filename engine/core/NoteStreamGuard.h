#pragma once

#include <cstdint>

#include "MidiInterface.h"
#include "config/Config.h"

namespace padchorus {

// Sits between the engine and the host's output and keeps every pitch on every port and
// channel a well-formed stream of starts and ends, whoever sends it. The looper, the chord
// outputs, root detection, bass voices and pads share channels, so one of them may start a
// pitch another already sounds, or end one that another has ended: a synthesiser takes a
// second note-on of a sounding pitch as the same note, and its first note-off then ends it.
// A note-on of a sounding pitch is therefore sent as a fresh strike (note-off, then note-on),
// and a note-off of a silent pitch is not sent. An All Notes Off changes nothing here: not
// every synthesiser obeys it, so the note-offs that follow a panic still go out.
//
// Called with the host's engine lock held, from whichever thread calls the engine; fixed
// tables only. Ports beyond its table pass through unguarded.
class NoteStreamGuard : public MidiInterface {
public:
    void bindOutput(MidiInterface& output) { output_ = &output; }

    void noteOn(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void noteOff(uint8_t note, uint8_t velocity, uint8_t channel, const char* device) override;
    void controlChange(uint8_t controller, uint8_t value, uint8_t channel,
                       const char* device) override;
    void channelPressure(uint8_t value, uint8_t channel, const char* device) override;
    uint32_t millis() override { return output_->millis(); }
    void flush() override { output_->flush(); }

    // Sends a note-off for every pitch this guard knows to be sounding, on the port and
    // channel it went out on, and forgets them: whoever started one and ends it later sends
    // nothing, and its next strike sends no note-off first. Ports, channels and pitches in
    // ascending order.
    void endAllSounding();

private:
    // The default port, and every other port the configuration can name at once.
    static constexpr int kPorts = 2 * kMaxControllers + 3;
    static constexpr int kWordsPerChannel = 128 / 32;

    int portIndex(const char* device);
    int findPort(const char* device) const;
    uint32_t* soundingWord(int port, uint8_t channel, uint8_t note);
    void endSoundingOnChannel(int port, uint8_t channel);
    void rememberDefaultName(uint8_t channel, uint8_t note, const char* device);
    const char* deviceOf(int port, uint8_t channel, uint8_t note) const;

    MidiInterface* output_ = nullptr;
    // Port names other than the default one, copied because configurations come and go.
    char names_[kPorts][kDeviceNameSize] = {};
    uint32_t sounding_[kPorts][16][kWordsPerChannel] = {};
    // Per default-port note: whether its note-on named the port ("PadChorus") or left it out.
    uint32_t defaultNamed_[16][kWordsPerChannel] = {};
};

}  // namespace padchorus

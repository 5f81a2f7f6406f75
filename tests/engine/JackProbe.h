#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace padchorus::test {

// A JACK client of its own with one MIDI output ("out") and one MIDI input ("in"), standing in
// for a keyboard, a drum module or a synthesiser. Sends go out on the next process cycle;
// everything that arrives is kept in order.
class JackProbe {
public:
    using Bytes = std::vector<uint8_t>;

    // physical: flag the ports as hardware ports, the way a sound card's MIDI ports appear.
    // ok() is false when no JACK server answers.
    JackProbe(const std::string& clientName, bool physical);
    ~JackProbe();
    JackProbe(const JackProbe&) = delete;
    JackProbe& operator=(const JackProbe&) = delete;

    bool ok() const { return client_ != nullptr; }
    std::string outputPort() const;
    std::string inputPort() const;

    void send(const Bytes& message);
    std::vector<Bytes> received();
    void clearReceived();

    // The first port whose full name matches the regular expression and has these flags.
    std::string findPort(const std::string& pattern, unsigned long flags) const;
    bool connect(const std::string& source, const std::string& destination);

private:
    static int process(jack_nframes_t frames, void* self);
    void drainReceived();

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_ringbuffer_t* outgoing_ = nullptr;
    jack_ringbuffer_t* incoming_ = nullptr;
    std::mutex sendMutex_;
    std::mutex receivedMutex_;
    std::vector<Bytes> received_;
};

}  // namespace padchorus::test

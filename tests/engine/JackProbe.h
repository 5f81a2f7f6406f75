#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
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
    // The server's frame time at which each received message arrived, in the same order.
    std::vector<jack_nframes_t> receivedFrames();
    void clearReceived();
    // The frame time at which the last sent message left; sends leave at a cycle's first frame.
    jack_nframes_t lastSentFrame() const { return lastSentFrame_.load(); }
    // Cycles this client has run so far.
    uint64_t cycles() const { return cycles_.load(); }

    // The first port whose full name matches the regular expression and has these flags.
    std::string findPort(const std::string& pattern, unsigned long flags) const;
    bool connect(const std::string& source, const std::string& destination);
    // Full names of every MIDI port on the server, and of the ports one port is connected to.
    std::vector<std::string> allPorts() const;
    std::vector<std::string> connections(const std::string& port) const;
    jack_nframes_t bufferSize() const { return jack_get_buffer_size(client_); }
    // The real-time priority of JACK clients' process threads; -1 without real-time.
    int clientPriority() const;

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
    std::vector<jack_nframes_t> receivedFrames_;
    std::atomic<jack_nframes_t> lastSentFrame_{0};
    std::atomic<uint64_t> cycles_{0};
};

}  // namespace padchorus::test

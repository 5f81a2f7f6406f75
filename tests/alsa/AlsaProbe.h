#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace padchorus::test {

using Bytes = std::vector<uint8_t>;

// Splits a raw MIDI byte stream into messages, following running status.
std::vector<Bytes> splitMidiStream(const Bytes& stream);

// A sequencer client of its own, standing in for another program: one port that others can
// connect to and from. Sends go to everyone connected; everything that arrives is kept.
class AlsaProbe {
public:
    AlsaProbe(const char* clientName, const char* portName);
    ~AlsaProbe();
    AlsaProbe(const AlsaProbe&) = delete;
    AlsaProbe& operator=(const AlsaProbe&) = delete;

    bool ok() const { return port_ >= 0; }
    snd_seq_addr_t address() const;
    std::string identifier() const;

    void send(const Bytes& message);
    std::vector<Bytes> received();
    void clearReceived();

    // What the sequencer tells any client about everyone.
    int clientsNamed(const std::string& name);
    int clientNamed(const std::string& name);  // the first one's number, -1 if none
    int connectionCount(const snd_seq_addr_t& port, bool fromIt);
    bool connected(const snd_seq_addr_t& sender, const snd_seq_addr_t& destination);

private:
    void receive();

    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex receivedMutex_;
    std::vector<Bytes> received_;
    std::thread thread_;
};

// A kernel MIDI device's raw side (/dev/snd/midiCxDy): for a virmidi card, bytes written
// here come out of its sequencer port as if played on hardware, and what is sent to that
// port can be read here.
class RawMidiDevice {
public:
    explicit RawMidiDevice(const std::string& path);
    ~RawMidiDevice();
    RawMidiDevice(const RawMidiDevice&) = delete;
    RawMidiDevice& operator=(const RawMidiDevice&) = delete;

    bool ok() const { return fd_ >= 0; }
    void write(const Bytes& message);
    // Everything read so far, as messages.
    std::vector<Bytes> received();

private:
    int fd_ = -1;
    Bytes stream_;
};

}  // namespace padchorus::test

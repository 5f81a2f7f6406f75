#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <string>
#include <vector>

#include "AlsaPortNames.h"

namespace padchorus {

// The program's one sequencer client, "PadChorus", and the port operations on it. Besides
// the public ports other programs connect to, it has a private input that every opened
// source is linked to (events tell their source by address) and a private output that sends
// to an explicit destination. Nothing uses a queue: every event is delivered at once.
// Everything but the handle runs on the message thread.
class AlsaSequencer {
public:
    // nullptr when the system has no sequencer or refuses a client.
    static std::unique_ptr<AlsaSequencer> open();
    ~AlsaSequencer();
    AlsaSequencer(const AlsaSequencer&) = delete;
    AlsaSequencer& operator=(const AlsaSequencer&) = delete;

    // Opened non-blocking: sends never wait, the input thread waits in poll().
    snd_seq_t* handle() const { return seq_; }
    int client() const { return client_; }
    int privateInput() const { return privateInput_; }
    int privateOutput() const { return privateOutput_; }
    // Port 0, "PadChorus", both ways: `aconnect keyboard PadChorus` and `aconnect PadChorus
    // synth` name port 0 of the client. It lives as long as the client, so the connections
    // users make to it survive a refresh.
    int publicPort() const { return publicPort_; }

    // Ports of other clients that can be read from (inputs) or written to (outputs), in address
    // order; never this program's, the system's or "Midi Through" (an echo would make a loop).
    std::vector<AlsaListedPort> listPorts(bool inputs) const;
    // The id of a sound card as its driver registered it ("VirMIDI_1"); empty if unknown.
    static std::string cardId(int card);

    bool link(const snd_seq_addr_t& source);
    void unlink(const snd_seq_addr_t& source);
    bool isLinked(const snd_seq_addr_t& source) const;

private:
    explicit AlsaSequencer(snd_seq_t* seq);
    bool createPorts();
    int createPort(const char* name, unsigned capabilities);

    snd_seq_t* seq_;
    int client_;
    int privateInput_ = -1;
    int privateOutput_ = -1;
    int publicPort_ = -1;
};

}  // namespace padchorus

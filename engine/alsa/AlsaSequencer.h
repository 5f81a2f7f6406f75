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

    // Links from a source to the private input and from the private output to a destination.
    // Kernel drivers open their device only while a port is linked, so outputs are linked
    // too, although every send names its destination. Each link is remembered until undone.
    bool linkFrom(const snd_seq_addr_t& source);
    void unlinkFrom(const snd_seq_addr_t& source);
    bool linkTo(const snd_seq_addr_t& destination);
    void unlinkTo(const snd_seq_addr_t& destination);
    // A device unplugged and plugged again within moments keeps its address, but the system
    // dropped our links when it went: makes every remembered link that is missing again.
    void relinkDropped();

private:
    explicit AlsaSequencer(snd_seq_t* seq);
    bool createPorts();
    int createPort(const char* name, unsigned capabilities);
    struct Link {
        snd_seq_addr_t sender;
        snd_seq_addr_t destination;
    };
    Link fromSource(const snd_seq_addr_t& source) const;
    Link toDestination(const snd_seq_addr_t& destination) const;
    bool connect(const Link& link);
    void disconnect(const Link& link);
    bool subscribe(const Link& link, bool on) const;
    bool exists(const Link& link) const;

    snd_seq_t* seq_;
    int client_;
    int privateInput_ = -1;
    int privateOutput_ = -1;
    int publicPort_ = -1;
    std::vector<Link> links_;
};

}  // namespace padchorus

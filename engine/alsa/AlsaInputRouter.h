#pragma once

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/MidiPorts.h"

namespace padchorus {

// The MIDI thread of the sequencer client: reads every event, hands each to the receiver of
// the input it came from (the public port, or a linked source told by its address) and
// notices port changes and overruns. The message thread attaches and detaches inputs and
// is woken through wakeFd() when something changed.
class AlsaInputRouter {
public:
    static constexpr int kMaxInputs = 128;

    AlsaInputRouter(snd_seq_t* seq, int ownClient, int publicPort, int privateInput,
                    int privateOutput);
    ~AlsaInputRouter();
    AlsaInputRouter(const AlsaInputRouter&) = delete;
    AlsaInputRouter& operator=(const AlsaInputRouter&) = delete;

    // Message thread.
    bool start();
    // Slot number, or -1 when every slot is taken. A source slot takes what the linked
    // source sends; the public slot takes what arrives at the public port.
    int attachSource(const snd_seq_addr_t& source, const MidiInputPort& port,
                     MidiInputReceiver& receiver);
    int attachPublic(const MidiInputPort& port, MidiInputReceiver& receiver);
    // Once this returns the slot's receiver is never called again.
    void detach(int slot);

    // Message thread, after wakeFd() became readable.
    int wakeFd() const { return wakeFd_; }
    struct WakeUp {
        bool portsChanged = false;  // other programs' ports came, went or changed
        bool linksChanged = false;  // a link to or from our private ports went away
    };
    WakeUp takeWakeUp();
    uint64_t overruns() const { return overruns_.load(); }

private:
    struct Slot {
        bool used = false;
        bool isPublic = false;
        snd_seq_addr_t source{};
        const MidiInputPort* port = nullptr;
        MidiInputReceiver* receiver = nullptr;
        std::bitset<16 * 128> sounding;  // channel * 128 + note
    };

    int attach(const Slot& filled);
    void run();
    void drain();
    void dispatch(const snd_seq_event_t& event);
    void noteAnnouncement(const snd_seq_event_t& event);
    bool isPrivateLink(const snd_seq_connect_t& link) const;
    Slot* findSlot(const snd_seq_event_t& event);
    void deliver(Slot& slot, const snd_seq_event_t& event);
    void endSoundingNotes();
    void wake();

    snd_seq_t* seq_;
    const int ownClient_;
    const int publicPort_;
    const int privateInput_;
    const int privateOutput_;
    snd_midi_event_t* decoder_ = nullptr;
    int wakeFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
    std::atomic<bool> portsChanged_{false};
    std::atomic<bool> linksChanged_{false};
    std::atomic<uint64_t> overruns_{0};
    // Held by the MIDI thread while one event is handed over, and by the message thread
    // while a slot is filled or emptied: both are short.
    std::mutex slotsLock_;
    std::array<Slot, kMaxInputs> slots_;
};

}  // namespace padchorus

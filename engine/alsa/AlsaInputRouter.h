#pragma once

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <thread>

#include "engine/MidiPorts.h"

namespace padchorus {

// The MIDI thread of the sequencer client: reads every event, hands each to the receiver of
// the input it came from (the public port, or a linked source told by its address) and
// notices port changes and overruns. A message is handed over the way a JACK cycle hands it:
// the engine takes it at once when its lock is free and queues it for its timer otherwise,
// so this thread never waits behind another. The message thread attaches and detaches
// inputs without a lock the MIDI thread would wait for, and is woken through wakeFd() when
// something changed.
class AlsaInputRouter {
public:
    static constexpr int kMaxInputs = 128;

    // realtimePriority: the SCHED_FIFO priority the MIDI thread asks for (it runs at normal
    // priority when the system refuses); 0 for none.
    AlsaInputRouter(snd_seq_t* seq, int ownClient, int publicPort, int privateInput,
                    int privateOutput, int realtimePriority);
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
        // Release-stored once the fields below are set; the MIDI thread uses live slots only.
        std::atomic<bool> live{false};
        // Message thread; the fields below it change only while the slot is not live and not
        // being delivered to.
        bool used = false;
        bool isPublic = false;
        snd_seq_addr_t source{};
        const MidiInputPort* port = nullptr;
        MidiInputReceiver* receiver = nullptr;
        // MIDI thread while live.
        std::bitset<16 * 128> sounding;  // channel * 128 + note
    };
    int attach(bool isPublic, const snd_seq_addr_t& source, const MidiInputPort& port,
               MidiInputReceiver& receiver);
    void run();
    void drain();
    void dispatch(const snd_seq_event_t& event);
    void noteAnnouncement(const snd_seq_event_t& event);
    bool isPrivateLink(const snd_seq_connect_t& link) const;
    int findSlot(const snd_seq_event_t& event) const;
    bool enter(int slot);
    void leave();
    void deliver(Slot& slot, const snd_seq_event_t& event);
    void endSoundingNotes(Slot& slot);
    void endSoundingNotes();
    void wake();

    snd_seq_t* seq_;
    const int ownClient_;
    const int publicPort_;
    const int privateInput_;
    const int privateOutput_;
    const int realtimePriority_;
    snd_midi_event_t* decoder_ = nullptr;
    int wakeFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
    std::atomic<bool> portsChanged_{false};
    std::atomic<bool> linksChanged_{false};
    std::atomic<uint64_t> overruns_{0};
    // The slot the MIDI thread is handing a message to, -1 between messages: a detach waits
    // until it is no longer its slot.
    std::atomic<int> delivering_{-1};
    std::array<Slot, kMaxInputs> slots_;
};

}  // namespace padchorus

#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MidiPorts.h"

namespace padchorus {

// One JACK client that holds every MIDI port of the program and runs its process callback.
//
// Each port lives in a slot of a fixed table, so the process callback never allocates and never
// waits: it reads the inputs of the cycle in frame order across all ports and hands each event
// to its receiver, and a send made from inside that delivery is written into the same cycle's
// output buffer at the frame the input arrived at. Sends from any other thread go through a
// preallocated ring per output and leave at the start of the next cycle.
//
// Threads: everything is called on the message thread unless its comment says otherwise.
class JackClient {
public:
    static constexpr int kMaxPorts = 256;
    static constexpr int kNoSlot = -1;

    explicit JackClient(std::string clientName);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // Opens the client and activates it, registering again every port that is still held.
    // False when no server answers.
    bool connect();
    // Closes the client; held ports stay and come back on connect().
    void disconnect();
    // Closes the client and opens it again with the same ports and links, the ones other
    // programs made to our ports included. False when the server does not take it back.
    bool reopen();
    bool connected() const { return client_ != nullptr; }
    // Any thread: the server shut the client down since the last connect().
    bool lost() const { return lost_.load(); }

    struct ListedPort {
        std::string name;  // full name, "client:port"
        bool physical = false;
    };
    // The other programs' ports we can read from (readable) or write to.
    std::vector<ListedPort> listPorts(bool readable) const;
    // True for a full port name of this client.
    bool isOwnPort(const std::string& fullName) const;
    // The real-time priority of this client's process thread; -1 when it runs without one.
    int processPriority() const;
    // How many process callbacks have started since this object was made.
    uint64_t cyclesRun() const { return cyclesStarted_.load(); }
    // The frame time at which the server's current cycle began, and the server's frames per
    // second; both 0 without a server.
    jack_nframes_t serverCycleFrame() const;
    jack_nframes_t sampleRate() const;

    // A port of our client named shortName, connected to peer unless peer is empty. Input
    // events go to receiver with source as their origin. kNoSlot when JACK refuses, or when
    // there is a peer but no server; a port without a peer waits for the server.
    int openInput(const std::string& shortName, const std::string& peer,
                  const MidiInputPort& source, MidiInputReceiver& receiver);
    int openOutput(const std::string& shortName, const std::string& peer);
    // Once this returns, the process callback no longer touches the slot.
    void close(int slot);
    // An input's events go to another receiver from now on, or nowhere while it is null; once
    // this returns the previous receiver is not called again.
    void setReceiver(int slot, const MidiInputPort* source, MidiInputReceiver* receiver);

    // Any thread, with the engine lock held (so sends from different threads never overlap).
    // Never blocks or allocates.
    void send(int slot, const uint8_t* bytes, size_t size);
    // Any thread: messages lost to a full output queue or cycle buffer since construction.
    uint64_t droppedSends() const { return droppedSends_.load(std::memory_order_relaxed); }

    // Called on JACK's notification thread (never the process thread) after a port appeared,
    // vanished or was renamed.
    void setOnGraphChange(std::function<void()> handler) { onGraphChange_ = std::move(handler); }

private:
    struct Slot {
        // Release-stored after every other field is set; the process callback uses only live slots.
        std::atomic<bool> live{false};
        // Message thread.
        bool used = false;
        bool input = false;
        std::string shortName;
        std::string peer;
        // Replaced only while no process callback runs (reconnection).
        jack_port_t* port = nullptr;
        const MidiInputPort* source = nullptr;
        MidiInputReceiver* receiver = nullptr;
        // Outputs: written by sends from other threads, read by the process callback.
        jack_ringbuffer_t* queued = nullptr;
        // Process thread: this cycle's output buffer, valid when preparedCycle is the cycle.
        void* buffer = nullptr;
        uint64_t preparedCycle = 0;
    };
    struct InputCursor {
        Slot* slot = nullptr;
        void* buffer = nullptr;
        uint32_t count = 0;
        uint32_t next = 0;
        jack_midi_event_t event{};
    };

    // What libjack's threads are given to call: a client left open because its server died
    // keeps threads that may still call, so they reach this gate and never the JackClient,
    // which cuts the gate before it goes away.
    struct CallbackGate {
        std::atomic<JackClient*> processing{nullptr};
        std::mutex notifying;
        JackClient* notified = nullptr;  // guarded by notifying
    };

    bool openClient(bool dropQueued);
    void cutCallbacks();
    int allocateSlot(bool input, const std::string& shortName, const std::string& peer);
    bool registerPort(Slot& slot);
    int open(bool input, const std::string& shortName, const std::string& peer,
             const MidiInputPort* source, MidiInputReceiver* receiver);
    bool linkPeer(Slot& slot);
    std::vector<std::vector<std::string>> currentLinks() const;
    void restoreLinks(const std::vector<std::vector<std::string>>& links);
    void waitForRunningCycle();
    void waitUntilSent(const Slot& slot);
    void installCallbacks();

    // Process thread.
    static int process(jack_nframes_t frames, void* gate);
    void runCycle(jack_nframes_t frames);
    void prepareOutputs(jack_nframes_t frames);
    void deliverInputs(jack_nframes_t frames);
    int gatherInputs(jack_nframes_t frames);
    // JACK's notification thread, through the gate.
    static void onPortRegistered(jack_port_id_t, int, void* gate);
    static void onPortRenamed(jack_port_id_t, const char*, const char*, void* gate);
    static void onShutdown(jack_status_t, const char*, void* gate);
    template <typename Fn>
    static void notify(void* gate, Fn fn);

    std::string clientName_;
    jack_client_t* client_ = nullptr;
    CallbackGate* gate_ = nullptr;
    std::atomic<bool> lost_{false};
    // Any thread: sends are dropped while no server runs.
    std::atomic<bool> active_{false};
    std::function<void()> onGraphChange_;

    std::array<Slot, kMaxPorts> slots_;
    std::array<InputCursor, kMaxPorts> cursors_;
    // A port is closed only after every cycle that may have seen it open has ended.
    std::atomic<uint64_t> cyclesStarted_{0};
    std::atomic<uint64_t> cyclesEnded_{0};
    // Process thread: sends from inside delivery write at this frame.
    uint64_t cycle_ = 0;
    jack_nframes_t currentFrame_ = 0;
    // Set before activating on a server that came back: what was queued for the lost one is not
    // played later.
    std::atomic<bool> discardQueued_{false};
    std::atomic<uint64_t> droppedSends_{0};
    void countDrop() { droppedSends_.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace padchorus

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace padchorus {

// The port layer under the engine host: listing, opening and creating MIDI ports. The ALSA
// sequencer and JACK layers (engine/alsa, engine/jack) talk to the system; tests substitute
// their own.

struct MidiPortInfo {
    std::string name;        // what the user sees and what device settings name
    std::string identifier;  // unique and stable while the device stays connected
    // A sound card's or interface's port, which the engine opens by itself; a program's port
    // (a synth, a sequencer, a DAW) is opened only when a setting names it.
    bool hardware = false;
};

class MidiOutputPort {
public:
    virtual ~MidiOutputPort() = default;
    // Sends at once and never blocks. Called with the engine lock held, on any thread.
    virtual void send(const uint8_t* bytes, size_t size) = 0;
};

// An open input. Destroying it stops delivery: once the destructor returns, its receiver
// is never called for it again.
class MidiInputPort {
public:
    explicit MidiInputPort(std::string name) : name_(std::move(name)) {}
    virtual ~MidiInputPort() = default;
    MidiInputPort(const MidiInputPort&) = delete;
    MidiInputPort& operator=(const MidiInputPort&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class MidiInputReceiver {
public:
    virtual ~MidiInputReceiver() = default;
    // Called on the port's MIDI thread with one complete message.
    virtual void handleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                           size_t size) = 0;
    // Called on a real-time thread that must never wait: a JACK process callback, the ALSA
    // input thread.
    // Handles the message at once when nothing has to be waited for, and then also sends what
    // became due, so that these sends are made on this thread before it returns; otherwise the
    // message is queued for the receiver's own thread. The default suits receivers that never
    // wait for long.
    virtual void handleIncomingMidiMessageWithoutWaiting(const MidiInputPort& source,
                                                         const uint8_t* bytes, size_t size) {
        handleIncomingMidiMessage(source, bytes, size);
    }
};

// Every operation runs on the message thread. Opening and creating return nullptr when the
// system refuses; the caller then runs without that port.
class MidiPortSystem {
public:
    virtual ~MidiPortSystem() = default;

    virtual const char* apiName() const = 0;
    virtual std::vector<MidiPortInfo> listInputs() = 0;
    virtual std::vector<MidiPortInfo> listOutputs() = 0;
    // The returned input is already started.
    virtual std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo& port,
                                                     MidiInputReceiver& receiver) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo& port) = 0;
    virtual std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                              MidiInputReceiver& receiver) = 0;
    virtual std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string& name) = 0;

    // A port layer that hears of port changes from the system itself keeps the handler, calls
    // it on the message thread after each change and returns true; the engine then does not
    // compare the port lists once a second. Ports of this program do not count as changes.
    virtual bool watchPortChanges(std::function<void()> handler) {
        (void)handler;
        return false;
    }

    // The real-time priority for the engine's timer thread that keeps it below the MIDI
    // system's own real-time threads: 0 for normal scheduling, kAnyTimerPriority when the
    // layer does not mind.
    // Any thread: messages the layer had to drop on their way out (a full queue), since it
    // was created.
    virtual uint64_t droppedOutputMessages() const { return 0; }

    static constexpr int kAnyTimerPriority = -1;
    virtual int timerRealtimePriority() const { return kAnyTimerPriority; }
};

}  // namespace padchorus

#include "RtMidiPorts.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <regex>

namespace padchorus {

namespace {

// Each RtMidi object is a client of its own; all carry the product name so that the scan,
// which never opens a port whose name contains it, leaves them alone.
constexpr const char* kClientName = "PadChorus";
// The local end of a connection to another program's port.
constexpr const char* kLinkInputName = "PadChorus in";
constexpr const char* kLinkOutputName = "PadChorus out";
constexpr unsigned kInputQueueSize = 1024;

// RtMidi reports through this callback instead of throwing once it is installed, and it
// must be installed before any port is opened so that nothing throws on a MIDI thread.
// It only records that something failed: no printing, no allocation of our own.
void recordFailure(RtMidiError::Type type, const std::string&, void* failed) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        static_cast<std::atomic<bool>*>(failed)->store(true);
    }
}

// ALSA lists "client:port 20:0"; the trailing address changes when the device is plugged
// again, so the name people see is the part before it. JACK names are used whole.
std::string visibleName(const std::string& listed, RtMidi::Api api) {
    if (api != RtMidi::LINUX_ALSA) return listed;
    static const std::regex address(R"( \d+:\d+$)");
    return std::regex_replace(listed, address, "");
}

template <typename RtMidiPort>
std::vector<MidiPortInfo> listPorts(RtMidiPort& lister, RtMidi::Api api) {
    std::vector<MidiPortInfo> ports;
    const unsigned count = lister.getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        const std::string listed = lister.getPortName(index);
        if (!listed.empty()) ports.push_back({visibleName(listed, api), listed});
    }
    return ports;
}

// Port indexes shift as ports come and go, so a port is found again by its identifier.
template <typename RtMidiPort>
bool findIndex(RtMidiPort& port, const std::string& identifier, unsigned& index) {
    const unsigned count = port.getPortCount();
    for (index = 0; index < count; ++index) {
        if (port.getPortName(index) == identifier) return true;
    }
    return false;
}

class RtMidiOutputPort : public MidiOutputPort {
public:
    explicit RtMidiOutputPort(RtMidi::Api api) : out_(api, kClientName) {
        out_.setErrorCallback(&recordFailure, &failed_);
    }

    bool open(const MidiPortInfo& port) {
        unsigned index = 0;
        if (!findIndex(out_, port.identifier, index)) return false;
        out_.openPort(index, kLinkOutputName);
        return !failed_ && out_.isPortOpen();
    }

    bool openVirtual(const std::string& name) {
        out_.openVirtualPort(name);
        return !failed_;
    }

    void send(const uint8_t* bytes, size_t size) override { out_.sendMessage(bytes, size); }

private:
    std::atomic<bool> failed_{false};
    RtMidiOut out_;
};

class RtMidiInputPort : public MidiInputPort {
public:
    RtMidiInputPort(RtMidi::Api api, std::string name, MidiInputReceiver& receiver)
        : MidiInputPort(std::move(name)),
          receiver_(receiver),
          in_(api, kClientName, kInputQueueSize) {
        in_.setErrorCallback(&recordFailure, &failed_);
        in_.setCallback(&RtMidiInputPort::deliver, this);
    }

    // The RtMidi object closes its port and stops its thread before this object is gone.
    ~RtMidiInputPort() override { in_.closePort(); }

    bool open(const MidiPortInfo& port) {
        unsigned index = 0;
        if (!findIndex(in_, port.identifier, index)) return false;
        in_.openPort(index, kLinkInputName);
        return !failed_ && in_.isPortOpen();
    }

    bool openVirtual(const std::string& name) {
        in_.openVirtualPort(name);
        return !failed_;
    }

private:
    static void deliver(double, std::vector<unsigned char>* message, void* self) {
        auto* port = static_cast<RtMidiInputPort*>(self);
        if (message->empty()) return;
        port->receiver_.handleIncomingMidiMessage(*port, message->data(), message->size());
    }

    MidiInputReceiver& receiver_;
    std::atomic<bool> failed_{false};
    RtMidiIn in_;
};

class RtMidiPortSystem : public MidiPortSystem {
public:
    RtMidiPortSystem(RtMidi::Api api, const char* name)
        : api_(api), name_(name), inputLister_(api, kClientName), outputLister_(api, kClientName) {
        inputLister_.setErrorCallback(&recordFailure, &listerFailed_);
        outputLister_.setErrorCallback(&recordFailure, &listerFailed_);
    }

    const char* apiName() const override { return name_; }

    std::vector<MidiPortInfo> listInputs() override { return listPorts(inputLister_, api_); }
    std::vector<MidiPortInfo> listOutputs() override { return listPorts(outputLister_, api_); }

    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo& port,
                                             MidiInputReceiver& receiver) override {
        return guarded([&] {
            auto input = std::make_unique<RtMidiInputPort>(api_, port.name, receiver);
            return input->open(port) ? std::move(input) : nullptr;
        });
    }

    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo& port) override {
        return guarded([&] {
            auto output = std::make_unique<RtMidiOutputPort>(api_);
            return output->open(port) ? std::move(output) : nullptr;
        });
    }

    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver& receiver) override {
        return guarded([&] {
            auto input = std::make_unique<RtMidiInputPort>(api_, name, receiver);
            return input->openVirtual(name) ? std::move(input) : nullptr;
        });
    }

    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string& name) override {
        return guarded([&] {
            auto output = std::make_unique<RtMidiOutputPort>(api_);
            return output->openVirtual(name) ? std::move(output) : nullptr;
        });
    }

private:
    // Constructing an RtMidi object throws before any error callback can be installed.
    template <typename Open>
    static auto guarded(Open open) -> decltype(open()) {
        try {
            return open();
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    RtMidi::Api api_;
    const char* name_;
    std::atomic<bool> listerFailed_{false};
    RtMidiIn inputLister_;
    RtMidiOut outputLister_;
};

class NoMidiPorts : public MidiPortSystem {
public:
    const char* apiName() const override { return "none"; }
    std::vector<MidiPortInfo> listInputs() override { return {}; }
    std::vector<MidiPortInfo> listOutputs() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo&, MidiInputReceiver&) override {
        return nullptr;
    }
    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo&) override { return nullptr; }
    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string&,
                                                      MidiInputReceiver&) override {
        return nullptr;
    }
    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<MidiPortSystem> createRtMidiPorts(const std::string& apiName) {
    try {
        if (apiName == "alsa")
            return std::make_unique<RtMidiPortSystem>(RtMidi::LINUX_ALSA, "alsa");
    } catch (const RtMidiError&) {
    }
    return nullptr;
}

std::unique_ptr<MidiPortSystem> createNoMidiPorts() {
    return std::make_unique<NoMidiPorts>();
}

bool alsaSequencerPresent() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

}  // namespace padchorus

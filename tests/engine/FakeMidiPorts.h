#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/MidiPorts.h"

namespace padchorus::test {

using Bytes = std::vector<uint8_t>;

// A port system in memory: the test decides which ports the "system" lists and which fail
// to open, sends messages into open inputs and reads what each output received.
class FakeMidiPorts : public MidiPortSystem {
public:
    class Output : public MidiOutputPort {
    public:
        Output(FakeMidiPorts& system, std::string key) : system_(system), key_(std::move(key)) {}
        ~Output() override;
        void send(const uint8_t* bytes, size_t size) override;

    private:
        FakeMidiPorts& system_;
        std::string key_;
    };

    class Input : public MidiInputPort {
    public:
        Input(FakeMidiPorts& system, std::string name, std::string key, MidiInputReceiver& receiver)
            : MidiInputPort(std::move(name)),
              system_(system),
              key_(std::move(key)),
              receiver_(receiver) {}
        ~Input() override;
        void deliver(const Bytes& message) {
            receiver_.handleIncomingMidiMessage(*this, message.data(), message.size());
        }

    private:
        FakeMidiPorts& system_;
        std::string key_;
        MidiInputReceiver& receiver_;
    };

    // The key of a virtual port in the open-port tables.
    static std::string virtualKey(const std::string& name) { return "virtual " + name; }

    std::vector<MidiPortInfo> inputs;
    std::vector<MidiPortInfo> outputs;
    std::set<std::string> failingIdentifiers;
    bool virtualPortsSupported = true;
    // Delivered by every input just before it closes: a message that arrives at the last
    // moment of a shutdown.
    std::optional<Bytes> lastMessageBeforeClose;

    const char* apiName() const override { return "fake"; }
    std::vector<MidiPortInfo> listInputs() override;
    std::vector<MidiPortInfo> listOutputs() override;
    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo& port,
                                             MidiInputReceiver& receiver) override;
    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo& port) override;
    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver& receiver) override;
    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string& name) override;

    // Null when that port is not open.
    Input* openInputFor(const std::string& key);
    bool isOutputOpen(const std::string& key);
    // Everything sent so far to the output with that key, open or already closed.
    std::vector<Bytes> sentTo(const std::string& key);
    void clearSent();

private:
    friend class Output;
    friend class Input;

    std::mutex mutex_;
    std::map<std::string, Input*> openInputs_;
    std::set<std::string> openOutputs_;
    std::map<std::string, std::vector<Bytes>> sent_;
};

}  // namespace padchorus::test

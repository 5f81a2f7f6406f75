#include "FakeMidiPorts.h"

namespace padchorus::test {

FakeMidiPorts::Output::~Output() {
    std::lock_guard<std::mutex> guard(system_.mutex_);
    system_.openOutputs_.erase(key_);
}

void FakeMidiPorts::Output::send(const uint8_t* bytes, size_t size) {
    std::lock_guard<std::mutex> guard(system_.mutex_);
    system_.sent_[key_].emplace_back(bytes, bytes + size);
}

FakeMidiPorts::Input::~Input() {
    if (system_.lastMessageBeforeClose) deliver(*system_.lastMessageBeforeClose);
    std::lock_guard<std::mutex> guard(system_.mutex_);
    system_.openInputs_.erase(key_);
}

std::vector<MidiPortInfo> FakeMidiPorts::listInputs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return inputs;
}

std::vector<MidiPortInfo> FakeMidiPorts::listOutputs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return outputs;
}

std::unique_ptr<MidiInputPort> FakeMidiPorts::openInput(const MidiPortInfo& port,
                                                        MidiInputReceiver& receiver) {
    if (failingIdentifiers.count(port.identifier) != 0) return nullptr;
    auto input = std::make_unique<Input>(*this, port.name, port.identifier, receiver);
    std::lock_guard<std::mutex> guard(mutex_);
    openInputs_[port.identifier] = input.get();
    return input;
}

std::unique_ptr<MidiOutputPort> FakeMidiPorts::openOutput(const MidiPortInfo& port) {
    if (failingIdentifiers.count(port.identifier) != 0) return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    openOutputs_.insert(port.identifier);
    return std::make_unique<Output>(*this, port.identifier);
}

std::unique_ptr<MidiInputPort> FakeMidiPorts::createVirtualInput(const std::string& name,
                                                                 MidiInputReceiver& receiver) {
    if (!virtualPortsSupported) return nullptr;
    auto input = std::make_unique<Input>(*this, name, virtualKey(name), receiver);
    std::lock_guard<std::mutex> guard(mutex_);
    openInputs_[virtualKey(name)] = input.get();
    return input;
}

std::unique_ptr<MidiOutputPort> FakeMidiPorts::createVirtualOutput(const std::string& name) {
    if (!virtualPortsSupported) return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    openOutputs_.insert(virtualKey(name));
    return std::make_unique<Output>(*this, virtualKey(name));
}

FakeMidiPorts::Input* FakeMidiPorts::openInputFor(const std::string& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = openInputs_.find(key);
    return found == openInputs_.end() ? nullptr : found->second;
}

bool FakeMidiPorts::isOutputOpen(const std::string& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    return openOutputs_.count(key) != 0;
}

std::vector<Bytes> FakeMidiPorts::sentTo(const std::string& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    return sent_[key];
}

void FakeMidiPorts::clearSent() {
    std::lock_guard<std::mutex> guard(mutex_);
    sent_.clear();
}

}  // namespace padchorus::test

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

#include "ConfiguredDevices.h"
#include "DeviceListJson.h"
#include "MidiEngine.h"
#include "engine/core/DeviceMatch.h"

namespace padchorus {

namespace {

// Gives the system time to forget the old virtual input before one of the same name returns.
constexpr auto kVirtualInputRecreateDelay = std::chrono::milliseconds(150);

const MidiPortInfo* findListed(const std::vector<MidiPortInfo>& listed,
                               const std::string& identifier) {
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const MidiPortInfo& port) {
        return port.identifier == identifier;
    });
    return found == listed.end() ? nullptr : &*found;
}

template <typename OpenMap>
std::vector<ListedPort> withOnlineState(const std::vector<MidiPortInfo>& ports,
                                        const OpenMap& open) {
    std::vector<ListedPort> listed;
    for (const MidiPortInfo& port : ports) {
        listed.push_back({port.name, open.count(port.identifier) != 0});
    }
    return listed;
}

}  // namespace

void MidiEngine::createVirtualPorts() {
    std::unique_ptr<MidiOutputPort> previous = std::move(virtualOutput_);
    virtualOutput_ = ports_->createVirtualOutput(kProductPortName);
    {
        std::lock_guard<EngineLock> guard(lock_);
        output_.setDefaultOutput(virtualOutput_.get());
    }
    previous.reset();
    createVirtualInput();
}

void MidiEngine::createVirtualInput() {
    virtualInput_.reset();
    virtualInput_ = ports_->createVirtualInput(kProductPortName, *this);
}

// Also what makes the open ports follow the configuration: a port a setting names now is
// opened, one that no setting names any more (and is no hardware) is closed.
void MidiEngine::rescanDevices() {
    const std::vector<MidiPortInfo> inputs = ports_->listInputs();
    closeUnwantedInputs(inputs);
    openNewInputs(inputs);

    const std::vector<MidiPortInfo> outputs = ports_->listOutputs();
    std::vector<OpenOutput> closing = takeUnwantedOutputs(outputs);
    openNewOutputs(outputs);
    const PortSender::OutputMap names = buildOutputNameMap();
    {
        std::lock_guard<EngineLock> guard(lock_);
        output_.setOutputs(names);
    }
    // Only now can no send reach the closing outputs.
    closing.clear();
}

// Hardware is opened by itself; a program's port only while a setting names it, so the engine
// never wires itself to every synth and sequencer (and never into a loop through one). The
// configuration changes only on this thread, which may therefore read it without the lock.
bool MidiEngine::wantsInput(const MidiPortInfo& port) const {
    if (isProductPortName(port.name.c_str())) return false;
    return port.hardware || configNamesInput(state_.config, port.name);
}

bool MidiEngine::wantsOutput(const MidiPortInfo& port) const {
    if (isProductPortName(port.name.c_str())) return false;
    return port.hardware || configNamesOutput(state_.config, port.name);
}

// Inputs are closed directly: nothing but their own callback refers to them.
void MidiEngine::closeUnwantedInputs(const std::vector<MidiPortInfo>& listed) {
    for (auto entry = openInputs_.begin(); entry != openInputs_.end();) {
        const MidiPortInfo* port = findListed(listed, entry->first);
        entry = port != nullptr && wantsInput(*port) ? std::next(entry) : openInputs_.erase(entry);
    }
}

void MidiEngine::openNewInputs(const std::vector<MidiPortInfo>& listed) {
    for (const MidiPortInfo& port : listed) {
        if (!wantsInput(port) || openInputs_.count(port.identifier) != 0) continue;
        if (auto input = ports_->openInput(port, *this)) {
            openInputs_[port.identifier] = std::move(input);
        }
    }
}

std::vector<MidiEngine::OpenOutput> MidiEngine::takeUnwantedOutputs(
    const std::vector<MidiPortInfo>& listed) {
    std::vector<OpenOutput> vanished;
    for (auto entry = openOutputs_.begin(); entry != openOutputs_.end();) {
        const MidiPortInfo* port = findListed(listed, entry->first);
        if (port != nullptr && wantsOutput(*port)) {
            ++entry;
            continue;
        }
        vanished.push_back(std::move(entry->second));
        entry = openOutputs_.erase(entry);
    }
    return vanished;
}

void MidiEngine::openNewOutputs(const std::vector<MidiPortInfo>& listed) {
    for (const MidiPortInfo& port : listed) {
        if (!wantsOutput(port) || openOutputs_.count(port.identifier) != 0) continue;
        if (auto output = ports_->openOutput(port)) {
            openOutputs_[port.identifier] = OpenOutput{port.name, std::move(output)};
        }
    }
}

// Walking the outputs in identifier order, the last of several ports with one name wins.
PortSender::OutputMap MidiEngine::buildOutputNameMap() const {
    PortSender::OutputMap names;
    for (const auto& [identifier, output] : openOutputs_) names[output.name] = output.port.get();
    return names;
}

void MidiEngine::handleDeviceChange() {
    // A change noticed after stop must not open ports again.
    if (!running_) return;
    rescanDevices();
    if (onDeviceChange_) postSimpleReport(Report::Kind::DeviceChange);
}

// The pause is waited out on the event loop so the editor and the tray stay responsive;
// without an event loop (a program that never runs one) there is nothing to keep responsive.
void MidiEngine::refreshMidiDevices() {
    if (!running_) return;
    virtualInput_.reset();
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(kVirtualInputRecreateDelay);
        finishRefresh();
        return;
    }
    refreshTimer_.start(kVirtualInputRecreateDelay);
}

void MidiEngine::finishRefresh() {
    if (!running_) return;
    createVirtualInput();
    rescanDevices();
}

std::string MidiEngine::getDeviceListJson() {
    // Listing asks the MIDI system and may be slow, so it happens before the lock is taken;
    // the open-port maps change only on this thread.
    const std::vector<ListedPort> inputs = withOnlineState(ports_->listInputs(), openInputs_);
    const std::vector<ListedPort> outputs = withOnlineState(ports_->listOutputs(), openOutputs_);
    std::lock_guard<EngineLock> guard(lock_);
    return deviceListJson(inputs, outputs);
}

// After this no input thread can reach the core any more.
void MidiEngine::closeInputs() {
    openInputs_.clear();
    virtualInput_.reset();
}

// The output interface forgets the outputs before they are destroyed, so nothing sends to
// them after.
void MidiEngine::closeOutputs() {
    {
        std::lock_guard<EngineLock> guard(lock_);
        output_.setOutputs({});
        output_.setDefaultOutput(nullptr);
    }
    openOutputs_.clear();
    virtualOutput_.reset();
}

}  // namespace padchorus

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/MidiPorts.h"

namespace padchorus::test {

// A port system holding only the program's own virtual ports: no device is ever listed or
// opened. Each double says, through createVirtualOutput, what becomes of what the engine sends.
class VirtualOnlyPorts : public MidiPortSystem {
public:
    std::vector<MidiPortInfo> listInputs() override { return {}; }
    std::vector<MidiPortInfo> listOutputs() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo&, MidiInputReceiver&) override {
        return nullptr;
    }
    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo&) override { return nullptr; }
    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver&) override {
        return std::make_unique<MidiInputPort>(name);
    }
};

}  // namespace padchorus::test

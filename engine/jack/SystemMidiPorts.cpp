#include "SystemMidiPorts.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "JackMidiPorts.h"
#include "engine/alsa/AlsaMidiPorts.h"

namespace padchorus {

namespace {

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

bool alsaSequencerPresent() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

enum class ForcedBackend { None, Alsa, Jack };

// Case does not matter ("ALSA" is how people write it); any other value is not a backend this
// program has, so the choice stays automatic rather than leaving the player without ports.
ForcedBackend forcedBackend() {
    const char* value = std::getenv("PADCHORUS_MIDI_API");
    if (value == nullptr) return ForcedBackend::None;
    if (strcasecmp(value, "alsa") == 0) return ForcedBackend::Alsa;
    if (strcasecmp(value, "jack") == 0) return ForcedBackend::Jack;
    return ForcedBackend::None;
}

}  // namespace

std::unique_ptr<MidiPortSystem> createSystemMidiPorts() {
    const ForcedBackend forced = forcedBackend();
    if (forced == ForcedBackend::Jack) return createJackMidiPorts();
    std::unique_ptr<MidiPortSystem> ports;
    if (forced == ForcedBackend::Alsa || alsaSequencerPresent()) ports = createAlsaMidiPorts();
    if (!ports && forced == ForcedBackend::None) ports = createJackMidiPortsIfServerRuns();
    return ports ? std::move(ports) : std::make_unique<NoMidiPorts>();
}

}  // namespace padchorus

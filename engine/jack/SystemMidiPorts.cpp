#include "SystemMidiPorts.h"

#include <cstdlib>
#include <string>

#include "JackMidiPorts.h"
#include "engine/RtMidiPorts.h"

namespace padchorus {

std::unique_ptr<MidiPortSystem> createSystemMidiPorts() {
    const char* forced = std::getenv("PADCHORUS_MIDI_API");
    if (forced != nullptr && std::string(forced) == "jack") return createJackMidiPorts();
    std::unique_ptr<MidiPortSystem> ports;
    if (forced != nullptr) {
        ports = createRtMidiPorts(forced);
    } else if (alsaSequencerPresent()) {
        ports = createRtMidiPorts("alsa");
    }
    if (!ports && forced == nullptr && jackServerAnswers()) return createJackMidiPorts();
    return ports ? std::move(ports) : createNoMidiPorts();
}

}  // namespace padchorus

#include "SystemMidiPorts.h"

#include <cstdlib>
#include <string>

#include "JackMidiPorts.h"
#include "engine/RtMidiPorts.h"
#include "engine/alsa/AlsaMidiPorts.h"

namespace padchorus {

std::unique_ptr<MidiPortSystem> createSystemMidiPorts() {
    const char* forced = std::getenv("PADCHORUS_MIDI_API");
    if (forced != nullptr && std::string(forced) == "jack") return createJackMidiPorts();
    std::unique_ptr<MidiPortSystem> ports;
    if (forced != nullptr) {
        ports = std::string(forced) == "alsa" ? createAlsaMidiPorts() : createRtMidiPorts(forced);
    } else if (alsaSequencerPresent()) {
        ports = createAlsaMidiPorts();
    }
    if (!ports && forced == nullptr && jackServerAnswers()) return createJackMidiPorts();
    return ports ? std::move(ports) : createNoMidiPorts();
}

}  // namespace padchorus

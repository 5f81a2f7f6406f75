#include "EngineState.h"

namespace padchorus {

void EngineState::applyConfiguration(MidiInterface& output) {
    chordSet.clear();
    looper.bindOutput(output);
    looper.configureLooper(config);
    core.attach(config, chordSet, output);
    core.attachLooper(looper);
    for (int i = 0; i < kMaxControllers; ++i) {
        bassVoiceInUse[i] = controllerHasBassVoice(i);
        if (!bassVoiceInUse[i]) continue;
        bassVoices[i].attachBassVoice(config.controllers[i], chordSet, output);
        bassVoices[i].setLooper(&looper);
        core.setBassVoice(i, &bassVoices[i]);
    }
}

void EngineState::tick() {
    core.tick();
    for (int i = 0; i < kMaxControllers; ++i) {
        if (bassVoiceInUse[i]) bassVoices[i].bassTick();
    }
}

bool EngineState::needsTick() const {
    if (core.needsTick() || looper.needsTick()) return true;
    for (int i = 0; i < kMaxControllers; ++i) {
        if (bassVoiceInUse[i] && bassVoices[i].needsTick()) return true;
    }
    return false;
}

void EngineState::dispatchMessage(const uint8_t* bytes, size_t size, const char* device) {
    if (size < 2) return;
    const uint8_t status = bytes[0] & 0xF0;
    const uint8_t channel = static_cast<uint8_t>((bytes[0] & 0x0F) + 1);
    const uint8_t data1 = bytes[1] & 0x7F;
    const uint8_t data2 = size > 2 ? bytes[2] & 0x7F : 0;
    switch (status) {
        case 0x90:
            if (size < 3) return;
            if (data2 > 0) {
                core.handleNoteOn(channel, data1, data2, device);
            } else {
                core.handleNoteOff(channel, data1, 0, device);
            }
            break;
        case 0x80:
            if (size >= 3) core.handleNoteOff(channel, data1, 0, device);
            break;
        case 0xB0:
            if (size >= 3) core.handleControlChange(channel, data1, data2, device);
            break;
        case 0xD0:
            core.handleChannelPressure(channel, data1, device);
            break;
        default:
            break;
    }
}

void EngineState::stopAll() {
    core.panic();
    for (BassVoice& voice : bassVoices) voice.bassStop();
}

bool EngineState::controllerHasBassVoice(int controllerIndex) const {
    return controllerIndex >= 0 && controllerIndex < config.controllerCount &&
           controllerIndex < kMaxControllers && hasBassPad(config.controllers[controllerIndex]);
}

}  // namespace padchorus

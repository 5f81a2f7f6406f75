#include "EngineState.h"

namespace padchorus {

namespace {

constexpr uint8_t kPadTestVelocity = 100;

}  // namespace

void EngineState::applyConfiguration(MidiInterface& host) {
    noteStream.bindOutput(host);
    MidiInterface& output = noteStream;
    chordSet.clear();
    looper.forgetReplayedChord();
    looper.bindOutput(output);
    looper.configureLooper(config);
    core.setSoundingNotes(&noteStream);
    core.attach(config, chordSet, output);
    core.attachLooper(looper);
    attachBassVoices();
}

// A change to nothing the engine reads is only copied. Otherwise the sounding notes end
// while the old configuration still names their ports, and the engine is rebuilt around the
// chord and the loop the player has going.
ConfigChange EngineState::changeConfiguration(const Config& next) {
    const ConfigChange change = compareConfigurations(config, next);
    if (!change.changesPlaying) {
        config = next;
        return change;
    }
    core.endSoundingNotes();
    config = next;
    if (change.movesChordInput) {
        chordSet.clear();
        looper.forgetReplayedChord();
    }
    core.reconfigure(!change.movesChordInput);
    looper.configureLooper(config);
    attachBassVoices();
    return change;
}

// attach() and reconfigure() empty the core's bass-voice slots; they are filled here.
void EngineState::attachBassVoices() {
    for (int i = 0; i < kMaxControllers; ++i) {
        bassVoiceInUse[i] = controllerHasBassVoice(i);
        if (!bassVoiceInUse[i]) continue;
        bassVoices[i].attachBassVoice(config.controllers[i], chordSet, noteStream);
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
    dispatchMessage(IncomingMessage::parse(bytes, size), device);
}

void EngineState::dispatchMessage(const IncomingMessage& message, const char* device) {
    using Kind = IncomingMessage::Kind;
    switch (message.kind) {
        case Kind::NoteOn:
            core.handleNoteOn(message.channel, message.data1, message.data2, device);
            break;
        case Kind::NoteOff:
            core.handleNoteOff(message.channel, message.data1, 0, device);
            break;
        case Kind::ControlChange:
            core.handleControlChange(message.channel, message.data1, message.data2, device);
            break;
        case Kind::ChannelPressure:
            core.handleChannelPressure(message.channel, message.data1, device);
            break;
        case Kind::PolyAftertouch:
        case Kind::Other:
            break;
    }
}

void EngineState::testPad(int controllerIndex, int padIndex) {
    core.triggerPad(controllerIndex, padIndex, kPadTestVelocity);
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

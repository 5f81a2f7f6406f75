#include "BassVoice.h"
#include "DeviceMatch.h"
#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

const Connection* findConnection(const ControllerConfig& controller, uint8_t inNote) {
    for (int i = 0; i < controller.connectionCount && i < kMaxConnections; ++i) {
        if (controller.connections[i].inNote == inNote) return &controller.connections[i];
    }
    return nullptr;
}

}  // namespace

void EngineCore::handleNoteOn(uint8_t channel, uint8_t note, uint8_t velocity,
                              const char* sourceDevice) {
    if (!config_) return;
    if (velocity == 0) {
        handleNoteOff(channel, note, 0, sourceDevice);
        return;
    }
    now_ = output_->millis();
    if (looper_ && looper_->noteControl(channel, note, sourceDevice)) return;
    if (transposeInputAccepts(channel, sourceDevice)) {
        transposeKeyDown(note);
        return;
    }
    if (chordInputAccepts(channel, sourceDevice)) {
        const uint32_t source = chordDeviceSource(sourceDevice);
        if (looperTransposeMode()) {
            chordInput_.transposeModeKeys[note & 127] |= source;
            transposeKeyDown(note);
        } else {
            chordNoteDown(note, velocity, source);
        }
        return;
    }
    if (channel >= 1 && channel <= kChannels) {
        zoneAtNoteOn_[channel][note & 127] = zones_[channel];
    }
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (isNoteCategory(controller.actionCategory) &&
            controllerListens(controller, channel, sourceDevice)) {
            routeNoteOnToController(controller, i, channel, note, velocity);
        }
    }
    routeChordTypePads(channel, note, sourceDevice);
    routeNoteToControlChange(channel, note, velocity, sourceDevice);
}

void EngineCore::handleNoteOff(uint8_t channel, uint8_t note, uint8_t, const char* sourceDevice) {
    if (!config_) return;
    now_ = output_->millis();
    if (transposeInputAccepts(channel, sourceDevice)) {
        transposeKeyUp(note);
        return;
    }
    if (chordInputAccepts(channel, sourceDevice)) {
        // A key ends what its note-on started: a chord key held while the looper's transpose
        // mode was switched on would otherwise never leave the chord, nor a transpose key the
        // transposition once the mode is off.
        const uint32_t source = chordDeviceSource(sourceDevice);
        uint32_t& transposing = chordInput_.transposeModeKeys[note & 127];
        if ((transposing & source) != 0) {
            transposing &= ~source;
            if (transposing == 0) transposeKeyUp(note);
        } else {
            chordNoteUp(note, source);
        }
        return;
    }
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (isNoteCategory(controller.actionCategory) &&
            controllerListens(controller, channel, sourceDevice)) {
            routeNoteOffToController(controller, i, channel, note);
        }
    }
}

void EngineCore::handleChannelPressure(uint8_t channel, uint8_t value, const char* sourceDevice) {
    if (!config_) return;
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!isNoteCategory(controller.actionCategory) ||
            !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        if (controller.aftertouch == AftertouchMode::CHORD_CHANNEL) {
            output_->channelPressure(value, config_->chordChannel, nullptr);
        } else if (controller.aftertouch == AftertouchMode::OUTPUT_CHANNEL) {
            output_->channelPressure(value, controller.outputChannel, nullptr);
        }
    }
}

bool EngineCore::controllerListens(const ControllerConfig& controller, uint8_t channel,
                                   const char* sourceDevice) const {
    return controller.enabled && controller.inputChannel == channel &&
           acceptsDevice(controller, sourceDevice);
}

bool EngineCore::chordInputAccepts(uint8_t channel, const char* sourceDevice) const {
    return channel == config_->chordChannel &&
           portFilterAccepts(config_->chordInputDevice, sourceDevice);
}

bool EngineCore::transposeInputAccepts(uint8_t channel, const char* sourceDevice) const {
    return config_->transposeChannel != 0 && channel == config_->transposeChannel &&
           portFilterAccepts(config_->transposeInputDevice, sourceDevice);
}

uint8_t EngineCore::keyNote(const ControllerConfig& controller, uint8_t note) const {
    if (controller.zoneCC == 0) return note;
    const uint8_t zone = zoneForChannel(controller.inputChannel);
    return static_cast<uint8_t>(note + (zone > 3 ? 3 : zone));
}

uint8_t EngineCore::releasedKeyNote(const ControllerConfig& controller, uint8_t channel,
                                    uint8_t note) const {
    if (controller.zoneCC == 0 || channel < 1 || channel > kChannels)
        return keyNote(controller, note);
    const uint8_t zone = zoneAtNoteOn_[channel][note & 127];
    return static_cast<uint8_t>(note + (zone > 3 ? 3 : zone));
}

bool EngineCore::isSplitChordNote(const ControllerConfig& controller, uint8_t note) const {
    return controller.splitNote != 0 && (note < controller.splitNote) == controller.splitLowChord;
}

// The editor shows a hit even while no chord is held, so the player can check which pad a
// drum sends before any chord sounds.
void EngineCore::reportPadHit(const ControllerConfig& controller, int padIndex) {
    if (padObserver_)
        padObserver_->padHit(static_cast<int>(&controller - config_->controllers), padIndex);
}

const PadConfig* EngineCore::findPad(const ControllerConfig& controller, uint8_t key) const {
    const int count = clampedCount(controller.padCount, kMaxPads);
    for (int i = 0; i < count; ++i) {
        if (controller.pads[i].note == key) return &controller.pads[i];
    }
    return nullptr;
}

void EngineCore::routeNoteOnToController(const ControllerConfig& controller, int, uint8_t channel,
                                         uint8_t note, uint8_t velocity) {
    if (controller.actionCategory == ActionCategory::NOTE_REMAP) {
        remapNoteOn(controller, channel, note, velocity);
    } else if (controller.mappingMode == MappingMode::KEYBOARD_MAP) {
        keyboardNoteOn(controller, channel, note, velocity);
    } else {
        drumNoteOn(controller, channel, note, velocity);
    }
}

void EngineCore::remapNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                             uint8_t velocity) {
    const uint8_t key = keyNote(controller, note);
    if (key < controller.noteRangeMin || key > controller.noteRangeMax) return;
    const uint8_t lookup =
        controller.mappingMode == MappingMode::KEYBOARD_MAP ? static_cast<uint8_t>(key % 12) : key;
    const Connection* connection = findConnection(controller, lookup);
    if (!connection) return;
    if (connection->minVelocity != 0 && velocity < connection->minVelocity) return;
    enqueueNote(connection->outNote, velocity, controller.outputChannel, key, channel,
                controller.durationMode, controller.outputDevice);
}

void EngineCore::keyboardNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                                uint8_t velocity) {
    if (isSplitChordNote(controller, note)) {
        chordNoteDown(note, velocity,
                      splitKeyboardSource(static_cast<int>(&controller - config_->controllers)));
        return;
    }
    const uint8_t padKey = controller.repeatOctaves ? static_cast<uint8_t>(note % 12) : note;
    const PadConfig* pad = findPad(controller, padKey);
    if (!pad) return;
    reportPadHit(controller, static_cast<int>(pad - controller.pads));
    if (!chord_->empty()) playPadHit(*pad, controller, note, channel, velocity);
}

void EngineCore::drumNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                            uint8_t velocity) {
    const uint8_t key = keyNote(controller, note);
    if (controller.passthroughEnabled) passthroughNoteOn(controller, channel, note, velocity);
    const PadConfig* pad = findPad(controller, key);
    if (pad) reportPadHit(controller, static_cast<int>(pad - controller.pads));
    if (pad && !chord_->empty()) {
        playPadHit(*pad, controller, key, channel, velocity);
        return;
    }
    if (const Connection* connection = findConnection(controller, key)) {
        enqueueNote(connection->outNote, velocity, controller.outputChannel, key, channel,
                    controller.durationMode, controller.outputDevice);
    }
}

// The memory is keyed by the note as the player hit it, so a zone change while the key is
// down still finds the shifted note that was sent.
void EngineCore::passthroughNoteOn(const ControllerConfig& controller, uint8_t channel,
                                   uint8_t note, uint8_t velocity) {
    const uint8_t key = keyNote(controller, note);
    if (controller.zoneCC != 0 && channel >= 1 && channel <= kChannels) {
        const uint8_t source = note & 127;
        ZoneNoteSlot* slot = nullptr;
        for (ZoneNoteSlot& candidate : zoneMemory_) {
            if (!candidate.inUse || candidate.sourceNote == source) {
                slot = &candidate;
                break;
            }
        }
        if (!slot) {
            slot = &zoneMemory_[zoneEvictionIndex_];
            output_->noteOff(slot->sentNote, 0, controller.passthroughChannel,
                             controller.passthroughDevice);
            zoneEvictionIndex_ = static_cast<uint8_t>((zoneEvictionIndex_ + 1) % kZoneMemorySlots);
        }
        slot->sourceNote = source;
        slot->sentNote = key;
        slot->inUse = 1;
    }
    output_->noteOn(key, velocity, controller.passthroughChannel, controller.passthroughDevice);
}

void EngineCore::passthroughNoteOff(const ControllerConfig& controller, uint8_t note) {
    uint8_t toStop = keyNote(controller, note);
    if (controller.zoneCC != 0) {
        for (ZoneNoteSlot& slot : zoneMemory_) {
            if (slot.inUse && slot.sourceNote == (note & 127)) {
                toStop = slot.sentNote;
                slot.inUse = 0;
                break;
            }
        }
    }
    output_->noteOff(toStop, 0, controller.passthroughChannel, controller.passthroughDevice);
}

void EngineCore::routeNoteOffToController(const ControllerConfig& controller, int index,
                                          uint8_t channel, uint8_t note) {
    if (controller.actionCategory == ActionCategory::CC_STRUM) return;
    const bool gate = controller.durationMode == DurationMode::GATE;
    if (controller.actionCategory == ActionCategory::NOTE_REMAP) {
        if (!gate) requestRelease(releasedKeyNote(controller, channel, note), channel);
        return;
    }
    if (controller.mappingMode == MappingMode::KEYBOARD_MAP) {
        if (isSplitChordNote(controller, note)) {
            chordNoteUp(note, splitKeyboardSource(index));
            return;
        }
        if (gate) return;
        const uint8_t padKey = controller.repeatOctaves ? static_cast<uint8_t>(note % 12) : note;
        padNoteOff(controller, index, channel, padKey, note);
        return;
    }
    const uint8_t key = releasedKeyNote(controller, channel, note);
    if (controller.passthroughEnabled) passthroughNoteOff(controller, note);
    if (gate) return;
    padNoteOff(controller, index, channel, key, key);
}

void EngineCore::padNoteOff(const ControllerConfig& controller, int index, uint8_t channel,
                            uint8_t padKey, uint8_t releaseNote) {
    if (releaseWaitingHit(index, channel, releaseNote)) return;
    const PadConfig* pad = findPad(controller, padKey);
    if (pad && isBassPadAction(pad->action)) {
        if (controller.durationMode == DurationMode::PASSTHROUGH && bassVoices_[index]) {
            bassVoices_[index]->bassStop();
        }
        return;
    }
    requestRelease(releaseNote, channel);
}

void EngineCore::routeChordTypePads(uint8_t channel, uint8_t note, const char* sourceDevice) {
    if (!config_->chordExpandEnabled) return;
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (controller.actionCategory == ActionCategory::CHORD_CTRL &&
            controllerListens(controller, channel, sourceDevice)) {
            chordTypePad(note, controller);
        }
    }
}

void EngineCore::routeNoteToControlChange(uint8_t channel, uint8_t note, uint8_t velocity,
                                          const char* sourceDevice) {
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (controller.actionCategory != ActionCategory::NOTE_CC_CONVERT ||
            !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        uint8_t key = keyNote(controller, note);
        if (const Connection* connection = findConnection(controller, key)) {
            key = connection->outNote;
        }
        const int rules = clampedCount(controller.noteToCCRuleCount, kMaxNoteToCCRules);
        bool reported = false;
        for (int r = 0; r < rules; ++r) {
            const NoteToCCRule& rule = controller.noteToCCRules[r];
            if (rule.inNote != key) continue;
            if (!reported) reportPadHit(controller, r);
            reported = true;
            const uint8_t value = rule.outValue == 255 ? velocity : rule.outValue;
            output_->controlChange(rule.outCC, value, controller.outputChannel,
                                   controller.outputDevice);
            handleControlChange(controller.outputChannel, rule.outCC, value,
                                controller.outputDevice);
            return;
        }
    }
}

void EngineCore::enqueueNote(uint8_t note, uint8_t velocity, uint8_t outputChannel,
                             uint8_t sourceNote, uint8_t sourceChannel, DurationMode durationMode,
                             const char* outputDevice) {
    QueuedNote* slot = freeQueueSlot();
    if (!slot) return;
    *slot = QueuedNote{note,         velocity, outputChannel, sourceNote, sourceChannel,
                       durationMode, 1,        outputDevice};
}

// The first free slot. A full queue keeps what it holds, each note already promised to a
// hit, and the new note is dropped and counted.
QueuedNote* EngineCore::freeQueueSlot() {
    for (QueuedNote& candidate : queue_) {
        if (!candidate.inUse) return &candidate;
    }
    ++droppedNotes_;
    return nullptr;
}

}  // namespace padchorus

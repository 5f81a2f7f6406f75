#include "ChordTypes.h"
#include "DeviceMatch.h"
#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

constexpr uint8_t kModWheel = 1;
constexpr uint8_t kToggleOnValue = 107;
constexpr uint8_t kFixedConversionVelocity = 100;

bool isConverter(const ControllerConfig& controller) {
    return controller.enabled && controller.actionCategory == ActionCategory::NOTE_CC_CONVERT;
}

bool isStrummer(const ControllerConfig& controller) {
    return controller.enabled && controller.actionCategory == ActionCategory::CC_STRUM;
}

// The highest zone whose threshold the value reaches; 0 below them all.
uint8_t zoneForValue(const ControllerConfig& controller, uint8_t value) {
    for (int zone = kZoneThresholdCount - 1; zone > 0; --zone) {
        if (value >= controller.zoneThresh[zone]) return static_cast<uint8_t>(zone);
    }
    return 0;
}

bool hasName(const char* device) {
    return device != nullptr && device[0] != '\0';
}

}  // namespace

void EngineCore::handleControlChange(uint8_t channel, uint8_t number, uint8_t value,
                                     const char* sourceDevice) {
    if (!config_) return;
    now_ = output_->millis();
    applyStrumVolume(channel, number, value, sourceDevice);
    ccStrum(channel, number, value, sourceDevice);
    if (zoneControlTakes(channel, number, value)) return;
    if (latchControlTakes(channel, number, sourceDevice)) {
        latchController(value);
        return;
    }
    if (looper_) looper_->ccControl(channel, number, value, sourceDevice);
    sustainPassthrough(channel, number, value);
    routeControlChange(channel, number, value, sourceDevice);
    applyConversionVolume(channel, number, value, sourceDevice);
    controlChangeToNote(channel, number, value, sourceDevice);
    chordTypeControl(number, value, sourceDevice);
}

void EngineCore::applyStrumVolume(uint8_t channel, uint8_t number, uint8_t value,
                                  const char* sourceDevice) {
    for (int i = 0; i < controllerCount(*config_); ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (isStrummer(controller) && controller.strumVolumeCC != 0 &&
            controller.strumVolumeCC == number &&
            controllerListens(controller, channel, sourceDevice)) {
            controlChange_.strumVolume[i] = value;
        }
    }
}

void EngineCore::ccStrum(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice) {
    for (int i = 0; i < controllerCount(*config_); ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (isStrummer(controller) && controller.ccNumber == number &&
            controllerListens(controller, channel, sourceDevice) && !chord_->empty()) {
            strumToChordTone(controller, i, value);
        }
    }
}

// Each tone of the sweep stops the one before it. The tones live in the active-note table
// under the source channel kUntrackedChannel so that the next tone can find and replace its
// predecessor's timer with an immediate stop; a tone still queued is shortened to nothing
// instead, so it ends on the tick that sends it.
void EngineCore::strumToChordTone(const ControllerConfig& controller, int index, uint8_t value) {
    int position = value * chord_->size / 128;
    if (position > chord_->size - 1) position = chord_->size - 1;
    const uint8_t note = chord_->notes[position];
    uint8_t& lastNote = controlChange_.ccStrumLastNote[index];
    if (note == lastNote) return;
    const uint8_t lastChannel = controlChange_.ccStrumLastChannel[index];
    // A tone that already ended by itself gets no second note-off: on a shared channel it
    // could cut the same pitch played by a pad.
    if (lastNote != kNoNote) {
        if (dropReplaceableNotes(lastNote, lastChannel)) {
            registerSweepNote(stealActiveSlot(), lastNote, lastChannel, 0,
                              controlChange_.ccStrumLastDevice[index]);
        } else {
            shortenQueuedSweepNote(lastNote, lastChannel);
        }
    }
    lastNote = note;
    controlChange_.ccStrumLastChannel[index] = controller.outputChannel;
    controlChange_.ccStrumLastDevice[index] = controller.outputDevice;
    // A note-on with velocity 0 is a note-off to every receiver; a volume turned right down
    // plays as softly as MIDI allows, as the converter's volume does.
    const uint8_t volume = controlChange_.strumVolume[index];
    QueuedNote* queued = freeQueueSlot();
    if (!queued) return;
    *queued = QueuedNote{note,
                         volume != 0 ? volume : uint8_t{1},
                         controller.outputChannel,
                         kControlChangeSource,
                         kUntrackedChannel,
                         DurationMode::GATE,
                         1,
                         controller.outputDevice,
                         controller.ccNoteDurationMs};
}

// True when the tone was still sounding.
bool EngineCore::dropReplaceableNotes(uint8_t note, uint8_t channel) {
    bool dropped = false;
    for (ActiveNote& slot : active_) {
        if (slot.active && slot.note == note && slot.channel == channel &&
            slot.sourceNote == kControlChangeSource && slot.sourceChannel == kUntrackedChannel) {
            slot.active = 0;
            dropped = true;
        }
    }
    return dropped;
}

void EngineCore::shortenQueuedSweepNote(uint8_t note, uint8_t channel) {
    for (QueuedNote& queued : queue_) {
        if (queued.inUse && queued.note == note && queued.outputChannel == channel &&
            queued.sourceChannel == kUntrackedChannel) {
            queued.sweepLengthMs = 0;
        }
    }
}

void EngineCore::registerSweepNote(int slot, uint8_t note, uint8_t channel, uint32_t lengthMs,
                                   const char* outputDevice) {
    tablePitches_.add(channel, note);
    active_[slot] =
        ActiveNote{now_ + lengthMs, note, channel, kControlChangeSource, kUntrackedChannel, 1, 0, 0,
                   outputDevice};
}

// Zone pedals speak on a pad channel, where control change 1 belongs to CC strum alone.
bool EngineCore::zoneControlTakes(uint8_t channel, uint8_t number, uint8_t value) {
    const int count = controllerCount(*config_);
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (isConverter(controller) && controller.inputChannel == channel &&
            controller.zoneCC != 0 && controller.zoneCC == number) {
            setZone(controller, channel, value);
            return true;
        }
    }
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!controller.enabled || !isNoteCategory(controller.actionCategory) ||
            controller.inputChannel != channel) {
            continue;
        }
        if (controller.zoneCC != 0 && controller.zoneCC == number) {
            setZone(controller, channel, value);
            return true;
        }
        return number == kModWheel;
    }
    return false;
}

void EngineCore::setZone(const ControllerConfig& controller, uint8_t channel, uint8_t value) {
    if (channel >= 1 && channel <= kChannels) zones_[channel] = zoneForValue(controller, value);
}

bool EngineCore::latchControlTakes(uint8_t channel, uint8_t number,
                                   const char* sourceDevice) const {
    if (config_->chordLatchMode != 2 && config_->chordLatchMode != 3) return false;
    const uint8_t latchChannel =
        config_->chordLatchChannel != 0 ? config_->chordLatchChannel : config_->chordChannel;
    return channel == latchChannel && number == config_->chordLatchCC &&
           portFilterAccepts(config_->chordInputDevice, sourceDevice);
}

void EngineCore::routeControlChange(uint8_t channel, uint8_t number, uint8_t value,
                                    const char* sourceDevice) {
    for (int i = 0; i < controllerCount(*config_); ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!controller.enabled || controller.actionCategory != ActionCategory::CC_ROUTER ||
            !acceptsDevice(controller, sourceDevice)) {
            continue;
        }
        const int routes = clampedCount(controller.ccRouteCount, kMaxCCRoutes);
        for (int r = 0; r < routes; ++r) {
            const CCRoute& route = controller.ccRoutes[r];
            if ((route.inChannel != 0 && route.inChannel != channel) || route.inCC != number) {
                continue;
            }
            uint8_t out = value;
            if (route.toggle) {
                // A momentary button sends a high value on press and a low one on release;
                // only the press flips the toggle.
                if (value < kToggleOnValue) continue;
                uint8_t& toggle = controlChange_.routerToggle[i][r];
                toggle = toggle ? 0 : 1;
                out = toggle ? 127 : 0;
            }
            sendOnMaskedChannels(route, out, controller.outputDevice);
        }
    }
}

void EngineCore::sendOnMaskedChannels(const CCRoute& route, uint8_t value, const char* device) {
    for (int bit = 0; bit < kChannels; ++bit) {
        if (route.outChannelMask & (1u << bit)) {
            output_->controlChange(route.outCC, value, static_cast<uint8_t>(bit + 1), device);
        }
    }
}

void EngineCore::applyConversionVolume(uint8_t channel, uint8_t number, uint8_t value,
                                       const char* sourceDevice) {
    for (int i = 0; i < controllerCount(*config_); ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!isConverter(controller) || !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        const int rules = clampedCount(controller.ccToNoteRuleCount, kMaxCCToNoteRules);
        for (int r = 0; r < rules; ++r) {
            const uint8_t volumeCC = controller.ccToNoteRules[r].volumeCC;
            if (volumeCC != 0 && volumeCC == number) controlChange_.conversionVolume[i] = value;
        }
    }
}

// The control change's value is the note number, so one knob or fader plays a melody.
void EngineCore::controlChangeToNote(uint8_t channel, uint8_t number, uint8_t value,
                                     const char* sourceDevice) {
    if (value == 0 || value >= kNotes) return;
    for (int i = 0; i < controllerCount(*config_); ++i) {
        const ControllerConfig& controller = config_->controllers[i];
        if (!isConverter(controller) || !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        const int rules = clampedCount(controller.ccToNoteRuleCount, kMaxCCToNoteRules);
        for (int r = 0; r < rules; ++r) {
            const CCToNoteRule& rule = controller.ccToNoteRules[r];
            if (rule.inCC != number) continue;
            uint8_t velocity = kFixedConversionVelocity;
            if (rule.volumeCC != 0) {
                const uint8_t volume = controlChange_.conversionVolume[i];
                velocity = volume != 0 ? volume : 1;
            }
            endSoundingPitch(value, controller.outputChannel, controller.outputDevice);
            output_->noteOn(value, velocity, controller.outputChannel, controller.outputDevice);
            registerTimedNote(value, controller.outputChannel, rule.durationMs,
                              controller.outputDevice);
        }
    }
}

void EngineCore::chordTypeControl(uint8_t number, uint8_t value, const char* sourceDevice) {
    if (!config_->chordExpandEnabled || number != config_->chordExpandCC) return;
    if (hasName(sourceDevice) && !anyControllerOnDevice(sourceDevice)) return;
    const uint8_t type = chordTypeForValue(value);
    if (type != chordTypes_.currentType) selectChordType(type);
}

bool EngineCore::anyControllerOnDevice(const char* sourceDevice) const {
    for (int i = 0; i < controllerCount(*config_); ++i) {
        if (acceptsDevice(config_->controllers[i], sourceDevice)) return true;
    }
    return false;
}

}  // namespace padchorus

#include "ControlChanges.h"

#include <cstring>

#include "ChordExpansion.h"
#include "ChordInput.h"
#include "ChordOutputs.h"
#include "ChordTypes.h"
#include "LooperLink.h"
#include "NoteLifetimes.h"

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

void ControlChanges::handleControlChange(uint8_t channel, uint8_t number, uint8_t value,
                                         const char* sourceDevice) {
    applyStrumVolume(channel, number, value, sourceDevice);
    ccStrum(channel, number, value, sourceDevice);
    if (zoneControlTakes(channel, number, value)) return;
    if (latchControlTakes(channel, number, sourceDevice)) {
        parts_.chordInput->latchController(value);
        return;
    }
    parts_.looper->ccControl(channel, number, value, sourceDevice);
    parts_.chordOutputs->sustainPassthrough(channel, number, value);
    routeControlChange(channel, number, value, sourceDevice);
    applyConversionVolume(channel, number, value, sourceDevice);
    controlChangeToNote(channel, number, value, sourceDevice);
    chordTypeControl(number, value, sourceDevice);
}

void ControlChanges::applyStrumVolume(uint8_t channel, uint8_t number, uint8_t value,
                                      const char* sourceDevice) {
    for (int i = 0; i < controllerCount(config()); ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (isStrummer(controller) && controller.strumVolumeCC != 0 &&
            controller.strumVolumeCC == number &&
            controllerListens(controller, channel, sourceDevice)) {
            state_.strumVolume[i] = value;
        }
    }
}

void ControlChanges::ccStrum(uint8_t channel, uint8_t number, uint8_t value,
                             const char* sourceDevice) {
    for (int i = 0; i < controllerCount(config()); ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (isStrummer(controller) && controller.ccNumber == number &&
            controllerListens(controller, channel, sourceDevice) && !chord().empty()) {
            strumToChordTone(controller, i, value);
        }
    }
}

// Each tone of the sweep stops the one before it. The tones live in the active-note table
// under the source channel kUntrackedChannel so that the next tone can find and replace its
// predecessor's timer with an immediate stop; a tone still queued is shortened to nothing
// instead, so it ends on the tick that sends it.
void ControlChanges::strumToChordTone(const ControllerConfig& controller, int index,
                                      uint8_t value) {
    int position = value * chord().size / 128;
    if (position > chord().size - 1) position = chord().size - 1;
    const uint8_t note = chord().notes[position];
    uint8_t& lastNote = state_.ccStrumLastNote[index];
    if (note == lastNote) return;
    const uint8_t lastChannel = state_.ccStrumLastChannel[index];
    if (lastNote != kNoNote) {
        parts_.lifetimes->replaceSweepTone(lastNote, lastChannel, state_.ccStrumLastDevice[index]);
    }
    lastNote = note;
    state_.ccStrumLastChannel[index] = controller.outputChannel;
    state_.ccStrumLastDevice[index] = controller.outputDevice;
    // A note-on with velocity 0 is a note-off to every receiver; a volume turned right down
    // plays as softly as MIDI allows, as the converter's volume does.
    const uint8_t volume = state_.strumVolume[index];
    parts_.lifetimes->enqueueSweepTone(note, volume != 0 ? volume : uint8_t{1},
                                       controller.outputChannel, controller.outputDevice,
                                       controller.ccNoteDurationMs);
}

// Zone pedals speak on a pad channel, where control change 1 belongs to CC strum alone.
bool ControlChanges::zoneControlTakes(uint8_t channel, uint8_t number, uint8_t value) {
    const int count = controllerCount(config());
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (isConverter(controller) && controller.inputChannel == channel &&
            controller.zoneCC != 0 && controller.zoneCC == number) {
            setZone(controller, channel, value);
            return true;
        }
    }
    for (int i = 0; i < count; ++i) {
        const ControllerConfig& controller = config().controllers[i];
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

void ControlChanges::setZone(const ControllerConfig& controller, uint8_t channel, uint8_t value) {
    if (channel >= 1 && channel <= kChannels) zones_[channel] = zoneForValue(controller, value);
}

bool ControlChanges::latchControlTakes(uint8_t channel, uint8_t number,
                                       const char* sourceDevice) const {
    if (config().chordLatchMode != 2 && config().chordLatchMode != 3) return false;
    const uint8_t latchChannel =
        config().chordLatchChannel != 0 ? config().chordLatchChannel : config().chordChannel;
    return channel == latchChannel && number == config().chordLatchCC &&
           portFilterAccepts(config().chordInputDevice, sourceDevice);
}

void ControlChanges::routeControlChange(uint8_t channel, uint8_t number, uint8_t value,
                                        const char* sourceDevice) {
    for (int i = 0; i < controllerCount(config()); ++i) {
        const ControllerConfig& controller = config().controllers[i];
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
                uint8_t& toggle = state_.routerToggle[i][r];
                toggle = toggle ? 0 : 1;
                out = toggle ? 127 : 0;
            }
            sendOnMaskedChannels(route, out, controller.outputDevice);
        }
    }
}

void ControlChanges::sendOnMaskedChannels(const CCRoute& route, uint8_t value, const char* device) {
    for (int bit = 0; bit < kChannels; ++bit) {
        if (route.outChannelMask & (1u << bit)) {
            output().controlChange(route.outCC, value, static_cast<uint8_t>(bit + 1), device);
        }
    }
}

void ControlChanges::applyConversionVolume(uint8_t channel, uint8_t number, uint8_t value,
                                           const char* sourceDevice) {
    for (int i = 0; i < controllerCount(config()); ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (!isConverter(controller) || !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        const int rules = clampedCount(controller.ccToNoteRuleCount, kMaxCCToNoteRules);
        for (int r = 0; r < rules; ++r) {
            const uint8_t volumeCC = controller.ccToNoteRules[r].volumeCC;
            if (volumeCC != 0 && volumeCC == number) state_.conversionVolume[i] = value;
        }
    }
}

// The control change's value is the note number, so one knob or fader plays a melody.
void ControlChanges::controlChangeToNote(uint8_t channel, uint8_t number, uint8_t value,
                                         const char* sourceDevice) {
    if (value == 0 || value >= kNotes) return;
    for (int i = 0; i < controllerCount(config()); ++i) {
        const ControllerConfig& controller = config().controllers[i];
        if (!isConverter(controller) || !controllerListens(controller, channel, sourceDevice)) {
            continue;
        }
        const int rules = clampedCount(controller.ccToNoteRuleCount, kMaxCCToNoteRules);
        for (int r = 0; r < rules; ++r) {
            const CCToNoteRule& rule = controller.ccToNoteRules[r];
            if (rule.inCC != number) continue;
            uint8_t velocity = kFixedConversionVelocity;
            if (rule.volumeCC != 0) {
                const uint8_t volume = state_.conversionVolume[i];
                velocity = volume != 0 ? volume : 1;
            }
            parts_.lifetimes->endSoundingPitch(value, controller.outputChannel,
                                               controller.outputDevice);
            output().noteOn(value, velocity, controller.outputChannel, controller.outputDevice);
            parts_.lifetimes->registerTimedNote(value, controller.outputChannel, rule.durationMs,
                                                controller.outputDevice);
        }
    }
}

void ControlChanges::chordTypeControl(uint8_t number, uint8_t value, const char* sourceDevice) {
    if (!config().chordExpandEnabled || number != config().chordExpandCC) return;
    if (hasName(sourceDevice) && !anyControllerOnDevice(sourceDevice)) return;
    const uint8_t type = chordTypeForValue(value);
    if (type != parts_.expansion->chordType()) parts_.expansion->selectChordType(type);
}

bool ControlChanges::anyControllerOnDevice(const char* sourceDevice) const {
    for (int i = 0; i < controllerCount(config()); ++i) {
        if (acceptsDevice(config().controllers[i], sourceDevice)) return true;
    }
    return false;
}

uint8_t ControlChanges::zoneForChannel(uint8_t channel) const {
    if (channel < 1 || channel > kChannels) return 0;
    return zones_[channel];
}

void ControlChanges::reset() {
    for (int i = 0; i < kMaxControllers; ++i) {
        state_.ccStrumLastNote[i] = kNoNote;
        state_.ccStrumLastDevice[i] = kDefaultDeviceName;
        state_.strumVolume[i] = 100;
        std::memset(state_.routerToggle[i], 0, sizeof(state_.routerToggle[i]));
    }
}

void ControlChanges::forgetZones() {
    std::memset(zones_, 0, sizeof(zones_));
}

}  // namespace padchorus

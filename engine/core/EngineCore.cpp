#include "EngineCore.h"

#include <cstring>

#include "BassVoice.h"
#include "DeviceMatch.h"
#include "Looper.h"
#include "NoteStreamGuard.h"

namespace padchorus {

namespace {

bool appearsEarlier(const char* const* devices, int index) {
    for (int i = 0; i < index; ++i) {
        if (std::strcmp(devices[i], devices[index]) == 0) return true;
    }
    return false;
}

}  // namespace

void EngineCore::attach(const Config& config, ChordSet& chord, MidiInterface& output) {
    context_.config = &config;
    context_.chord = &chord;
    context_.output = &output;
    readClock();
    lifetimes_.clear();
    looper_.setReplaying(false);
    controlChanges_.forgetZones();
    std::memset(zoneAtNoteOn_, 0, sizeof(zoneAtNoteOn_));
    for (ZoneNoteSlot& slot : zoneMemory_) slot.inUse = 0;
    pads_.forgetPadTestReleases();
    forgetChordInput();
    rebuildAfterChange();
}

// Notes queued and strum steps not yet sent belong to hits already played, so they still go
// out; release requests stay so that those notes end when their pads are up. The zones the
// zone controllers selected are where the player's pedals still are.
void EngineCore::reconfigure(bool keepChord) {
    if (!config()) return;
    readClock();
    // A change of settings ends the wait of hits held for a chord change: they play now.
    chordChangeHits_.playWaitingHitsNow();
    if (!keepChord) forgetChordInput();
    rebuildAfterChange();
}

void EngineCore::forgetChordInput() {
    chordInput_.reset(config()->chordLatchMode == 1);
    chordChangeHits_.dropWaitingHits();
    chordOutputs_.forget();
    expansion_.reset();
}

void EngineCore::rebuildAfterChange() {
    lifetimes_.forgetReleaseAll();
    controlChanges_.reset();
    root_.forget();
    bassVoices_.clear();
}

void EngineCore::attachLooper(Looper& looper) {
    looper_.attach(looper);
    looper.setCore(this);
}

void EngineCore::setBassVoice(int controllerIndex, BassVoice* voice) {
    if (controllerIndex < 0 || controllerIndex >= kMaxControllers) return;
    bassVoices_.set(controllerIndex, voice);
    if (voice) voice->setCore(this);
}

void EngineCore::tick() {
    if (!config()) return;
    readClock();
    const uint32_t now = context_.now;
    chordInput_.serviceRebuildRequest();
    chordInput_.serviceLatchRelease(now);
    chordInput_.serviceReleaseDelay(now);
    chordChangeHits_.playHitsIfChordSettled();
    chordInput_.serviceDebounceWindow(now);
    lifetimes_.serviceReleaseAll();
    pads_.servicePadTestReleases(now);
    lifetimes_.serviceReleaseRequests();
    lifetimes_.flushQueue();
    lifetimes_.expireNotes(now);
    lifetimes_.fireStrumSteps(now);
    looper_.tick();
}

bool EngineCore::needsTick() const {
    if (!config()) return false;
    return lifetimes_.needsTick() || pads_.needsTick() || chordInput_.needsTick() ||
           chordChangeHits_.needsTick();
}

void EngineCore::handleControlChange(uint8_t channel, uint8_t number, uint8_t value,
                                     const char* sourceDevice) {
    if (!config()) return;
    readClock();
    controlChanges_.handleControlChange(channel, number, value, sourceDevice);
}

void EngineCore::triggerPad(int controllerIndex, int padIndex, uint8_t velocity) {
    if (context_.config) pads_.triggerPad(controllerIndex, padIndex, velocity);
}

// Every note the engine sounds ends with its own note-off before the All Notes Off burst:
// not every synthesiser obeys the burst. A panic stops a playing loop but never starts one.
void EngineCore::panic() {
    if (!config()) return;
    // Nothing may start after a panic that no later input causes, so waiting hits are dropped.
    chordChangeHits_.dropWaitingHits();
    endSoundingNotes();
    lifetimes_.clear();
    pads_.forgetPadTestReleases();
    silenceDevice(nullptr);
    silenceNamedOutputs();
    looper_.stopPlayback();
}

void EngineCore::endSoundingNotes() {
    if (!config()) return;
    readClock();
    chordInput_.keepChordThroughPanic();
    lifetimes_.endActiveNotes();
    if (soundingNotes_) soundingNotes_->endAllSounding();
    bassVoices_.stopAll();
    root_.forget();
    chordOutputs_.forget();
}

void EngineCore::silenceDevice(const char* device) {
    for (uint8_t channel = 1; channel <= kChannels; ++channel) {
        context_.output->controlChange(123, 0, channel, device);
        context_.output->controlChange(64, 0, channel, device);
    }
}

// The tables are forgotten without note-offs, so every other port the configuration plays on
// needs its own All Notes Off; otherwise a panic would leave those notes sounding.
void EngineCore::silenceNamedOutputs() {
    const Config& config = *context_.config;
    const char* devices[2 * kMaxControllers + 2] = {config.chordPTDevice, config.rootDetectDevice};
    int count = 2;
    const int controllers = config.controllerCount < 0 ? 0 : config.controllerCount;
    for (int i = 0; i < controllers && i < kMaxControllers; ++i) {
        devices[count++] = config.controllers[i].outputDevice;
        devices[count++] = config.controllers[i].passthroughDevice;
    }
    for (int i = 0; i < count; ++i) {
        if (namesDefaultPort(devices[i]) || appearsEarlier(devices, i)) continue;
        silenceDevice(devices[i]);
    }
}

}  // namespace padchorus

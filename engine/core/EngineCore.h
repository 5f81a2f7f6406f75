#pragma once

#include <cstdint>

#include "BassVoices.h"
#include "ChordChangeHits.h"
#include "ChordExpansion.h"
#include "ChordInput.h"
#include "ChordOutputs.h"
#include "ChordSet.h"
#include "ControlChanges.h"
#include "CorePart.h"
#include "CoreTypes.h"
#include "LooperLink.h"
#include "MidiInterface.h"
#include "NoteLifetimes.h"
#include "PadActivityObserver.h"
#include "PadRandom.h"
#include "Pads.h"
#include "RootDetection.h"
#include "config/Config.h"

namespace padchorus {

class BassVoice;
class Looper;
class NoteStreamGuard;

// Turns incoming notes, control changes and channel pressure into outgoing MIDI.
//
// Every entry point is called by the host with its engine lock held, from the MIDI input
// thread, the timer thread or the message thread. The core takes no locks, starts no
// threads, never blocks and never allocates: all state lives in fixed tables.
//
// The core routes each message (note dispatch is its own concern) and leaves the rest to its
// parts, each owning its state: chord input, chord-change hits, chord outputs, chord types,
// pads, note lifetimes, bass voices, control changes, root detection and the looper link.
// The entry points set the clock reading the parts share.
class EngineCore {
public:
    EngineCore() = default;
    // A copy has parts of its own, linked to each other rather than to the original's.
    EngineCore(const EngineCore& other) : EngineCore() { *this = other; }
    EngineCore& operator=(const EngineCore& other) = default;

    // Binds the configuration, the shared chord and the output, and resets all transient
    // state. Called on every configuration apply; the host clears the chord before.
    void attach(const Config& config, ChordSet& chord, MidiInterface& output);
    // A live configuration change. The host ends the sounding notes (endSoundingNotes) while
    // the old configuration still names their ports, writes the new one into the record
    // attach() bound, then calls this to rebuild what depends on it. With keepChord the held
    // keys, the chord and the latch stay; otherwise they are forgotten (the host clears the
    // chord set too).
    void reconfigure(bool keepChord);
    void attachLooper(Looper& looper);
    // The guard that knows every pitch the engine sounds, whoever started it; the panic and a
    // configuration change end those notes through it. Kept across attach().
    void setSoundingNotes(NoteStreamGuard* guard) { soundingNotes_ = guard; }
    // The host fills the bass-voice slots after attach(); nullptr leaves a slot empty.
    void setBassVoice(int controllerIndex, BassVoice* voice);

    void handleNoteOn(uint8_t channel, uint8_t note, uint8_t velocity, const char* sourceDevice);
    void handleNoteOff(uint8_t channel, uint8_t note, uint8_t velocity, const char* sourceDevice);
    void handleControlChange(uint8_t channel, uint8_t number, uint8_t value,
                             const char* sourceDevice);
    void handleChannelPressure(uint8_t channel, uint8_t value, const char* sourceDevice);
    // The 1 ms step: reads millis() once and sends everything that became due.
    void tick();
    // Note-offs for every sounding note, then All Notes Off and Sustain Off on every channel
    // of every port the configuration plays on; a playing loop stops.
    void panic();
    // Ends every note the engine sounds, each with its note-off, and forgets it; the chord,
    // held keys, latch and loop stay, and notes not yet sent still go out.
    void endSoundingNotes();
    // The editor's pad test; out-of-range indices are ignored.
    void triggerPad(int controllerIndex, int padIndex, uint8_t velocity);

    // Seeds the random pad actions; kept across attach(), so a configuration change does not
    // repeat the draws.
    void seedRandom(uint32_t seed) { pads_.seedRandom(seed); }
    PadRandom& padRandom() { return pads_.padRandom(); }

    // Told of every pad hit; nullptr tells nobody. Kept across attach().
    void setPadActivityObserver(PadActivityObserver* observer) {
        pads_.setPadActivityObserver(observer);
    }

    // Notes dropped since construction because the note queue was full (a flood of hits
    // within one millisecond); never reset, so a reader sees what was lost since it last looked.
    uint32_t droppedNotes() const { return lifetimes_.droppedNotes(); }

    // The zone (0..3) the zone controller selected for an input channel; 0 outside 1..16.
    uint8_t zoneForChannel(uint8_t channel) const {
        return controlChanges_.zoneForChannel(channel);
    }

    // ---- the parts' operations, for the looper, the bass voices, benchmarks and tests ----
    void enqueueNote(uint8_t note, uint8_t velocity, uint8_t outputChannel, uint8_t sourceNote,
                     uint8_t sourceChannel, DurationMode durationMode, const char* outputDevice) {
        lifetimes_.enqueueNote(note, velocity, outputChannel, sourceNote, sourceChannel,
                               durationMode, outputDevice);
    }
    void dispatchPadAction(const PadConfig& pad, const ControllerConfig& controller,
                           uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity) {
        if (context_.config) pads_.playPad(pad, controller, sourceNote, sourceChannel, velocity);
    }
    void requestRelease(uint8_t sourceNote, uint8_t sourceChannel) {
        lifetimes_.requestRelease(sourceNote, sourceChannel);
    }
    void releaseAll() { lifetimes_.releaseAll(); }
    void registerActiveNote(uint8_t note, uint8_t channel, uint8_t sourceNote,
                            uint8_t sourceChannel, DurationMode durationMode,
                            const char* outputDevice) {
        lifetimes_.registerActiveNote(note, channel, sourceNote, sourceChannel, durationMode,
                                      outputDevice);
    }
    void registerTimedNote(uint8_t note, uint8_t channel, uint32_t durationMs,
                           const char* outputDevice) {
        lifetimes_.registerTimedNote(note, channel, durationMs, outputDevice);
    }
    // Keeps the output a well-formed note stream: before a note-on, a note of the same pitch
    // that the active-note table or a bass voice still holds on the same port and channel is
    // stopped, and its own end later sends nothing. Returns the lowest active-note slot it
    // freed, or kActiveNoteSlots.
    int endSoundingPitch(uint8_t note, uint8_t channel, const char* outputDevice) {
        return lifetimes_.endSoundingPitch(note, channel, outputDevice);
    }
    bool anyNoteSounding() const { return lifetimes_.anyNoteSounding(); }
    bool anyGateNoteSounding() const { return lifetimes_.anyGateNoteSounding(); }
    // Whether a later tick has anything to do: a note to send or end, a strum step, a chord
    // key release, a debounce window or a latch release. With none, the host may let the
    // timer sleep until the next message.
    bool needsTick() const;

    // Chord input, reached through the routing and the looper.
    // `source` is the holder's bit (chordDeviceSource, splitKeyboardSource).
    void chordNoteDown(uint8_t note, uint8_t velocity, uint32_t source) {
        chordInput_.chordNoteDown(note, velocity, source);
    }
    void chordNoteUp(uint8_t note, uint32_t source) { chordInput_.chordNoteUp(note, source); }
    // A pad hit from the routing: it waits while the keys of the old chord are going up.
    void playPadHit(const PadConfig& pad, const ControllerConfig& controller, uint8_t sourceNote,
                    uint8_t sourceChannel, uint8_t velocity) {
        chordChangeHits_.playPadHit(pad, controller, sourceNote, sourceChannel, velocity);
    }
    void transposeKeyDown(uint8_t note) { chordInput_.transposeKeyDown(note); }
    void transposeKeyUp(uint8_t note) { chordInput_.transposeKeyUp(note); }
    void latchController(uint8_t value) {
        if (context_.config) chordInput_.latchController(value);
    }
    void replayChordOn(uint8_t note, uint8_t velocity) {
        if (context_.config) chordInput_.replayChordOn(note, velocity);
    }
    void replayChordOff(uint8_t note) {
        if (context_.config) chordInput_.replayChordOff(note);
    }
    void chordOutputOn(uint8_t note, uint8_t velocity) {
        chordOutputs_.chordOutputOn(note, velocity);
    }
    void chordOutputOff(uint8_t note) { chordOutputs_.chordOutputOff(note); }
    void chordOutputsAllOff() { chordOutputs_.chordOutputsAllOff(); }
    void sustainPassthrough(uint8_t channel, uint8_t number, uint8_t value) {
        chordOutputs_.sustainPassthrough(channel, number, value);
    }

    // Set by the looper while it replays recorded chord events through the core, so that
    // what the replay causes is not recorded a second time.
    void setLooperReplay(bool replaying) { looper_.setReplaying(replaying); }
    bool looperReplay() const { return looper_.replaying(); }

    // Root detection and chord types.
    void updateRootDetection() { root_.update(); }
    // The chord type (0 = Off .. 16) that expansion applies now.
    uint8_t chordType() const { return expansion_.chordType(); }
    void selectChordType(uint8_t type) { expansion_.selectChordType(type); }
    void chordTypePad(uint8_t note, const ControllerConfig& controller) {
        expansion_.chordTypePad(note, controller);
    }
    void expandNote(uint8_t note, uint8_t velocity) { expansion_.expandNote(note, velocity); }
    void revoiceChord() { chordInput_.revoiceChord(); }

    const Config* config() const { return context_.config; }
    const ChordSet* chord() const { return context_.chord; }

private:
    // ---- routing (note dispatch) ----
    bool chordInputAccepts(uint8_t channel, const char* sourceDevice) const;
    bool transposeInputAccepts(uint8_t channel, const char* sourceDevice) const;
    uint8_t keyNote(const ControllerConfig& controller, uint8_t note) const;
    uint8_t releasedKeyNote(const ControllerConfig& controller, uint8_t channel,
                            uint8_t note) const;
    void routeNoteOnToController(const ControllerConfig& controller, int index, uint8_t channel,
                                 uint8_t note, uint8_t velocity);
    void routeNoteOffToController(const ControllerConfig& controller, int index, uint8_t channel,
                                  uint8_t note);
    void remapNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                     uint8_t velocity);
    void keyboardNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                        uint8_t velocity);
    void drumNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t note,
                    uint8_t velocity);
    bool isSplitChordNote(const ControllerConfig& controller, uint8_t note) const;
    void passthroughNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t key,
                           uint8_t velocity);
    void passthroughNoteOff(const ControllerConfig& controller, uint8_t key);
    void routeChordTypePads(uint8_t channel, uint8_t note, const char* sourceDevice);
    void routeNoteToControlChange(uint8_t channel, uint8_t note, uint8_t velocity,
                                  const char* sourceDevice);

    // ---- configuration changes and the panic ----
    void readClock() { context_.now = context_.output->millis(); }
    void forgetChordInput();
    void rebuildAfterChange();
    void silenceDevice(const char* device);
    void silenceNamedOutputs();

    CoreContext context_;
    NoteStreamGuard* soundingNotes_ = nullptr;

    LooperLink looper_;
    BassVoices bassVoices_;
    NoteLifetimes lifetimes_{context_, looper_, bassVoices_};
    RootDetection root_{context_, looper_};
    ChordOutputs chordOutputs_{context_, looper_};
    ChordExpansion expansion_{context_, chordOutputs_, chordInput_};
    ChordInput chordInput_{context_, ChordInput::Parts{looper_, chordOutputs_, expansion_,
                                                       lifetimes_, bassVoices_, root_}};
    Pads pads_{context_, Pads::Parts{lifetimes_, bassVoices_, chordChangeHits_, *this}};
    ChordChangeHits chordChangeHits_{context_, chordInput_, pads_};
    ControlChanges controlChanges_{
        context_,
        ControlChanges::Parts{lifetimes_, chordInput_, chordOutputs_, expansion_, looper_}};

    // ---- routing state ----
    // The zone each held key was struck in, so that its release finds the notes it started
    // even when the zone controller moved while the key was down.
    uint8_t zoneAtNoteOn_[kChannels + 1][kNotes] = {};
    // The note a drum passthrough sent for each held key under zones.
    ZoneNoteSlot zoneMemory_[kZoneMemorySlots];
    uint8_t zoneEvictionIndex_ = 0;
};

}  // namespace padchorus

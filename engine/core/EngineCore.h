#pragma once

#include <cstdint>

#include "ChordInputState.h"
#include "ChordSet.h"
#include "ChordTypeState.h"
#include "ControlChangeState.h"
#include "CoreTypes.h"
#include "MidiInterface.h"
#include "PadActivityObserver.h"
#include "PadRandom.h"
#include "config/Config.h"

namespace padchorus {

class BassVoice;
class Looper;
class NoteStreamGuard;

// Turns incoming notes, control changes and channel pressure into outgoing MIDI.
//
// Every entry point is called by the host with its engine lock held, from the MIDI input
// thread, the timer thread or the message thread. The core takes no locks, starts no
// threads, never blocks and never allocates: all state lives in fixed tables below.
class EngineCore {
public:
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
    void seedRandom(uint32_t seed) { padRandom_.seed(seed); }
    PadRandom& padRandom() { return padRandom_; }

    // Told of every pad hit; nullptr tells nobody. Kept across attach().
    void setPadActivityObserver(PadActivityObserver* observer) { padObserver_ = observer; }

    // Notes dropped since construction because the note queue was full (a flood of hits
    // within one millisecond); never reset, so a reader sees what was lost since it last looked.
    uint32_t droppedNotes() const { return droppedNotes_; }

    // The zone (0..3) the zone controller selected for an input channel; 0 outside 1..16.
    uint8_t zoneForChannel(uint8_t channel) const;

    // ---- used by the other parts of the engine (pads, chord input, bass, looper) ----
    void enqueueNote(uint8_t note, uint8_t velocity, uint8_t outputChannel, uint8_t sourceNote,
                     uint8_t sourceChannel, DurationMode durationMode, const char* outputDevice);
    void dispatchPadAction(const PadConfig& pad, const ControllerConfig& controller,
                           uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity);
    void requestRelease(uint8_t sourceNote, uint8_t sourceChannel);
    void releaseAll();
    void registerActiveNote(uint8_t note, uint8_t channel, uint8_t sourceNote,
                            uint8_t sourceChannel, DurationMode durationMode,
                            const char* outputDevice);
    void registerTimedNote(uint8_t note, uint8_t channel, uint32_t durationMs,
                           const char* outputDevice);
    // Keeps the output a well-formed note stream: before a note-on, a note of the same pitch
    // that the active-note table or a bass voice still holds on the same port and channel is
    // stopped, and its own end later sends nothing. Returns the lowest active-note slot it
    // freed, or kActiveNoteSlots.
    int endSoundingPitch(uint8_t note, uint8_t channel, const char* outputDevice);
    bool anyNoteSounding() const;
    bool anyGateNoteSounding() const;
    // Whether a later tick has anything to do: a note to send or end, a strum step, a chord
    // key release, a debounce window or a latch release. With none, the host may let the
    // timer sleep until the next message.
    bool needsTick() const;

    // Chord input, reached through the routing and the looper.
    // `source` is the holder's bit (chordDeviceSource, splitKeyboardSource).
    void chordNoteDown(uint8_t note, uint8_t velocity, uint32_t source);
    void chordNoteUp(uint8_t note, uint32_t source);
    // A pad hit from the routing: it waits while the keys of the old chord are going up.
    void playPadHit(const PadConfig& pad, const ControllerConfig& controller, uint8_t sourceNote,
                    uint8_t sourceChannel, uint8_t velocity);
    void transposeKeyDown(uint8_t note);
    void transposeKeyUp(uint8_t note);
    void latchController(uint8_t value);
    void replayChordOn(uint8_t note, uint8_t velocity);
    void replayChordOff(uint8_t note);
    void chordOutputOn(uint8_t note, uint8_t velocity);
    void chordOutputOff(uint8_t note);
    void chordOutputsAllOff();
    void sustainPassthrough(uint8_t channel, uint8_t number, uint8_t value);

    // Set by the looper while it replays recorded chord events through the core, so that
    // what the replay causes is not recorded a second time.
    void setLooperReplay(bool replaying) { looperReplay_ = replaying; }
    bool looperReplay() const { return looperReplay_; }

    // Root detection and chord types.
    void updateRootDetection();
    // The chord type (0 = Off .. 16) that expansion applies now.
    uint8_t chordType() const { return chordTypes_.currentType; }
    void selectChordType(uint8_t type);
    void chordTypePad(uint8_t note, const ControllerConfig& controller);
    void expandNote(uint8_t note, uint8_t velocity);
    void revoiceChord();

    const Config* config() const { return config_; }
    const ChordSet* chord() const { return chord_; }

private:
    // ---- routing (note dispatch) ----
    bool controllerListens(const ControllerConfig& controller, uint8_t channel,
                           const char* sourceDevice) const;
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
    void padNoteOff(const ControllerConfig& controller, int index, uint8_t channel, uint8_t padKey,
                    uint8_t releaseNote);
    bool isSplitChordNote(const ControllerConfig& controller, uint8_t note) const;
    const PadConfig* findPad(const ControllerConfig& controller, uint8_t key) const;
    void reportPadHit(const ControllerConfig& controller, int padIndex);
    void passthroughNoteOn(const ControllerConfig& controller, uint8_t channel, uint8_t key,
                           uint8_t velocity);
    void passthroughNoteOff(const ControllerConfig& controller, uint8_t key);
    void routeChordTypePads(uint8_t channel, uint8_t note, const char* sourceDevice);
    void routeNoteToControlChange(uint8_t channel, uint8_t note, uint8_t velocity,
                                  const char* sourceDevice);
    bool chordInputAccepts(uint8_t channel, const char* sourceDevice) const;
    bool transposeInputAccepts(uint8_t channel, const char* sourceDevice) const;
    bool looperTransposeMode() const;

    // ---- note lifetimes and the tick ----
    void forgetChordInput();
    void rebuildAfterChange();
    void endActiveNotes();
    void silenceDevice(const char* device);
    void silenceNamedOutputs();
    void schedulePadTestRelease(int controllerIndex, int padIndex, uint8_t sourceChannel);
    void servicePadTestReleases(uint32_t now);
    void serviceReleaseAll();
    void serviceReleaseRequests();
    void flushQueue();
    void expireNotes(uint32_t now);
    void fireStrumSteps(uint32_t now);
    void endUnfinishedStrums();
    int endTableNote(uint8_t note, uint8_t channel, const char* outputDevice);
    int slotForNewNote(uint8_t note, uint8_t channel, const char* outputDevice, int& firstFree);
    void markSourcesStillStarting(SourceSet& busy) const;
    int stealActiveSlot(int& firstFree);
    int stealActiveSlot() {
        int firstFree = 0;
        return stealActiveSlot(firstFree);
    }
    void fillActiveNote(int slot, uint8_t note, uint8_t channel, uint8_t sourceNote,
                        uint8_t sourceChannel, DurationMode durationMode, const char* outputDevice);
    void clearNoteTables();
    void recordNoteOn(uint8_t note, uint8_t velocity, uint8_t channel);
    void recordNoteOff(uint8_t note, uint8_t channel);

    // ---- pad actions ----
    void strum(const ControllerConfig& controller, uint8_t sourceNote, uint8_t sourceChannel,
               uint8_t velocity, int direction, uint8_t octaveProbability);
    void handToBassVoice(const PadConfig& pad, const ControllerConfig& controller,
                         uint8_t velocity);

    // ---- chord input: steps the tick runs, in this order ----
    void serviceRebuildRequest();
    void serviceLatchRelease(uint32_t now);
    void serviceReleaseDelay(uint32_t now);
    void serviceDebounceWindow(uint32_t now);
    // ---- chord input: helpers ----
    bool chordInputNote(uint8_t note, uint8_t& shifted) const;
    void holdChordKey(uint8_t note, uint32_t source);
    void pressNewChordKey(uint8_t note, uint8_t velocity);
    void endDueReleases(uint32_t now);
    void makePendingReleasesDue();
    bool chordChangeUnderway() const;
    bool holdHitForChordChange(const PadConfig& pad, const ControllerConfig& controller,
                               uint8_t sourceNote, uint8_t sourceChannel, uint8_t velocity);
    bool releaseWaitingHit(int controllerIndex, uint8_t sourceChannel, uint8_t sourceNote);
    void playHitsIfChordSettled();
    void playWaitingHitsNow();
    void playWaitingHit(const WaitingHit& hit);
    bool recordsChordInput() const;
    bool keepLatchedChord(uint8_t note);
    void startNewLatchedChord();
    void collectInWindow(uint8_t note, uint8_t velocity);
    void keepHeldChordInWindow();
    void changeChordDirectly(uint8_t note, uint8_t velocity);
    void releaseInWindow(uint8_t note);
    void releaseExpansionsInWindow(uint8_t note);
    void leaveWindow(uint8_t note);
    void discardDebounceWindow();
    void keepChordThroughPanic();
    void releaseExpansionNotes(uint8_t note);
    void scheduleKeyRelease(uint8_t note);
    void releaseChordKey(uint8_t note);
    void closeLatchedWindow();
    void closeUnlatchedWindow();
    void sendPendingChordOutputs();
    void unlatchChord();
    void retargetTransposition();
    void moveReleasesWithChord(const uint8_t notes[], int count, int d);
    void moveDebounceWindow(int d);
    void moveExpansionsWithChord(int d);
    bool recordsChordOutput() const;
    void passthroughOff(uint8_t note, bool record);
    void mirrorChordNote(uint8_t note, uint8_t velocity, bool record);
    void bassFollowChord();
    void bassReleasePedal();
    void stopAllBassVoices();

    // ---- control changes, in the order handleControlChange runs them ----
    void applyStrumVolume(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void ccStrum(uint8_t channel, uint8_t number, uint8_t value, const char* sourceDevice);
    void strumToChordTone(const ControllerConfig& controller, int index, uint8_t value);
    bool dropReplaceableNotes(uint8_t note, uint8_t channel);
    void shortenQueuedSweepNote(uint8_t note, uint8_t channel);
    void registerSweepNote(int slot, uint8_t note, uint8_t channel, uint32_t lengthMs,
                           const char* outputDevice);
    QueuedNote* freeQueueSlot();
    bool zoneControlTakes(uint8_t channel, uint8_t number, uint8_t value);
    void setZone(const ControllerConfig& controller, uint8_t channel, uint8_t value);
    bool latchControlTakes(uint8_t channel, uint8_t number, const char* sourceDevice) const;
    void routeControlChange(uint8_t channel, uint8_t number, uint8_t value,
                            const char* sourceDevice);
    void sendOnMaskedChannels(const CCRoute& route, uint8_t value, const char* device);
    void applyConversionVolume(uint8_t channel, uint8_t number, uint8_t value,
                               const char* sourceDevice);
    void controlChangeToNote(uint8_t channel, uint8_t number, uint8_t value,
                             const char* sourceDevice);
    void chordTypeControl(uint8_t number, uint8_t value, const char* sourceDevice);
    bool anyControllerOnDevice(const char* sourceDevice) const;

    // ---- root detection and chord types ----
    void sendRootNote(uint8_t note, uint8_t root);
    void stopRootNote();
    bool recordsRootNote() const;
    void takeChordOutOfWindow(const uint8_t played[], int count, bool keptByWindow[]);
    void keepVoicingInWindow(uint8_t note);
    void collectPlayedNotes(uint8_t notes[], uint8_t velocities[], int& count) const;
    void forgetExpansionNotes(uint8_t note);
    void forgetAllExpansionNotes();
    bool chordNoteStillNeeded(uint8_t note, uint8_t releasedKey) const;
    bool isExpansionOfAnotherNote(uint8_t note, uint8_t ignoredKey = kNoNote) const;

    const Config* config_ = nullptr;
    ChordSet* chord_ = nullptr;
    MidiInterface* output_ = nullptr;
    Looper* looper_ = nullptr;
    BassVoice* bassVoices_[kMaxControllers] = {};
    PadActivityObserver* padObserver_ = nullptr;
    NoteStreamGuard* soundingNotes_ = nullptr;
    PadRandom padRandom_;
    uint32_t droppedNotes_ = 0;

    uint32_t now_ = 0;  // the clock reading of the running tick
    bool looperReplay_ = false;
    bool releaseAllRequested_ = false;
    uint8_t zones_[kChannels + 1] = {};  // indexed by channel 1..16
    // The zone each held key was struck in, so that its release finds the notes it started
    // even when the zone controller moved while the key was down.
    uint8_t zoneAtNoteOn_[kChannels + 1][kNotes] = {};

    QueuedNote queue_[kQueueSlots];
    ZoneNoteSlot zoneMemory_[kZoneMemorySlots];
    uint8_t zoneEvictionIndex_ = 0;
    ActiveNote active_[kActiveNoteSlots];
    // Every (channel, pitch) an active slot may hold; a pitch outside it needs no search for
    // an older note before it starts. Bits go only when a search finds the pitch gone.
    SourceSet tablePitches_;
    ReleaseRequest releases_[kReleaseRequestSlots];
    StrumStep strums_[kStrumSlots];
    PadTestRelease padTestReleases_[kPadTestReleaseSlots];

    ChordInputState chordInput_;
    ControlChangeState controlChange_;
    ChordTypeState chordTypes_;
    uint8_t rootDetectNote_ = kNoNote;
};

}  // namespace padchorus

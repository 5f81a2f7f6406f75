#pragma once

#include <cstdint>

#include "BassVoices.h"
#include "CorePart.h"
#include "CoreTypes.h"
#include "LooperLink.h"

namespace padchorus {

// Note lifetimes: the note-on queue, the active-note table with each note's end, release
// requests, strum steps and release-all. The tick sends what became due; everything else in
// the core starts notes through the queue or registers the ones it sent itself.
class NoteLifetimes : private CorePart {
public:
    NoteLifetimes(CoreContext& context, LooperLink& looper, BassVoices& bassVoices);

    void enqueueNote(uint8_t note, uint8_t velocity, uint8_t outputChannel, uint8_t sourceNote,
                     uint8_t sourceChannel, DurationMode durationMode, const char* outputDevice);
    // A CC-strum tone: it enters the active-note table when it is sent, with lengthMs, so that
    // nothing can stop it before it has started.
    void enqueueSweepTone(uint8_t note, uint8_t velocity, uint8_t outputChannel,
                          const char* outputDevice, uint32_t lengthMs);
    // The previous CC-strum tone makes way for the next: a sounding one ends on the next tick,
    // a queued one ends on the tick that sends it, and one that ended by itself gets no
    // second note-off (on a shared channel it could cut the same pitch played by a pad).
    void replaceSweepTone(uint8_t note, uint8_t channel, const char* outputDevice);
    void registerActiveNote(uint8_t note, uint8_t channel, uint8_t sourceNote,
                            uint8_t sourceChannel, DurationMode durationMode,
                            const char* outputDevice);
    void registerTimedNote(uint8_t note, uint8_t channel, uint32_t durationMs,
                           const char* outputDevice);
    // Lays out a strum in the strum steps, replacing what was there.
    void startStrum(const StrumStep steps[], int count);
    void endUnfinishedStrums();
    void requestRelease(uint8_t sourceNote, uint8_t sourceChannel);
    void releaseAll();
    // See EngineCore::endSoundingPitch.
    int endSoundingPitch(uint8_t note, uint8_t channel, const char* outputDevice);
    // Every note in the table ends with its note-off; queued notes and strum steps stay.
    void endActiveNotes();
    // Forgets every queued, sounding and released note and strum step without a note-off.
    void clear();
    void forgetReleaseAll() { releaseAllRequested_ = false; }

    bool anyNoteSounding() const;
    bool anyGateNoteSounding() const;
    bool needsTick() const;
    uint32_t droppedNotes() const { return droppedNotes_; }

    // ---- steps the tick runs, in this order ----
    void serviceReleaseAll();
    void serviceReleaseRequests();
    void flushQueue();
    void expireNotes(uint32_t now);
    void fireStrumSteps(uint32_t now);

private:
    QueuedNote* freeQueueSlot();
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
    void registerSweepNote(int slot, uint8_t note, uint8_t channel, uint32_t lengthMs,
                           const char* outputDevice);
    bool dropSweepTone(uint8_t note, uint8_t channel);
    void shortenQueuedSweepTone(uint8_t note, uint8_t channel);

    PartLink<LooperLink> looper_;
    PartLink<BassVoices> bassVoices_;

    uint32_t droppedNotes_ = 0;
    bool releaseAllRequested_ = false;
    QueuedNote queue_[kQueueSlots];
    ActiveNote active_[kActiveNoteSlots];
    // Every (channel, pitch) an active slot may hold; a pitch outside it needs no search for
    // an older note before it starts. Bits go only when a search finds the pitch gone.
    SourceSet tablePitches_;
    ReleaseRequest releases_[kReleaseRequestSlots];
    StrumStep strums_[kStrumSlots];
};

}  // namespace padchorus

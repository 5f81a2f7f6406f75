#include "BassVoice.h"
#include "DeviceMatch.h"
#include "EngineCore.h"
#include "Looper.h"

namespace padchorus {

namespace {

// Wrap-safe: a note registered just before the 32-bit clock wraps still ends on time.
bool reached(uint32_t now, uint32_t time) {
    return static_cast<int32_t>(now - time) >= 0;
}

}  // namespace

void EngineCore::tick() {
    if (!config_) return;
    const uint32_t now = output_->millis();
    now_ = now;
    serviceRebuildRequest();
    serviceLatchRelease(now);
    serviceReleaseDelay(now);
    serviceDebounceWindow(now);
    serviceReleaseAll();
    servicePadTestReleases(now);
    serviceReleaseRequests();
    flushQueue();
    expireNotes(now);
    fireStrumSteps(now);
    if (looper_) looper_->looperTick();
}

void EngineCore::registerActiveNote(uint8_t note, uint8_t channel, uint8_t sourceNote,
                                    uint8_t sourceChannel, DurationMode durationMode,
                                    const char* outputDevice) {
    fillActiveNote(stealActiveSlot(), note, channel, sourceNote, sourceChannel, durationMode,
                   outputDevice);
}

void EngineCore::fillActiveNote(int slot, uint8_t note, uint8_t channel, uint8_t sourceNote,
                                uint8_t sourceChannel, DurationMode durationMode,
                                const char* outputDevice) {
    tablePitches_.add(channel, note);
    uint32_t length = kPassthroughSafetyMs;
    if (durationMode == DurationMode::GATE) length = config_->noteDurationMs;
    if (durationMode == DurationMode::EXPRESSIVE) length = config_->expressiveSafetyGateMs;
    active_[slot] = ActiveNote{now_ + length,
                               note,
                               channel,
                               sourceNote,
                               sourceChannel,
                               1,
                               static_cast<uint8_t>(durationMode != DurationMode::GATE),
                               static_cast<uint8_t>(durationMode == DurationMode::GATE),
                               outputDevice};
}

void EngineCore::registerTimedNote(uint8_t note, uint8_t channel, uint32_t durationMs,
                                   const char* outputDevice) {
    tablePitches_.add(channel, note);
    ActiveNote& slot = active_[stealActiveSlot()];
    slot = ActiveNote{now_ + durationMs,    note, channel, kControlChangeSource,
                      kControlChangeSource, 1,    0,       0,
                      outputDevice};
}

// The first free slot at or after firstFree, or the one that would end first, stopped at once.
// A caller filling several slots in a row passes the same firstFree so that each search
// starts where the last one ended: slots before it are known to be taken.
int EngineCore::stealActiveSlot(int& firstFree) {
    for (; firstFree < kActiveNoteSlots; ++firstFree) {
        if (!active_[firstFree].active) return firstFree++;
    }
    int victim = 0;
    int32_t victimLeft = static_cast<int32_t>(active_[0].endTime - now_);
    for (int i = 1; i < kActiveNoteSlots; ++i) {
        const int32_t left = static_cast<int32_t>(active_[i].endTime - now_);
        if (left < victimLeft) {
            victim = i;
            victimLeft = left;
        }
    }
    ActiveNote& stolen = active_[victim];
    output_->noteOff(stolen.note, 0, stolen.channel, stolen.outputDevice);
    stolen.active = 0;
    return victim;
}

void EngineCore::requestRelease(uint8_t sourceNote, uint8_t sourceChannel) {
    ReleaseRequest* slot = nullptr;
    for (ReleaseRequest& request : releases_) {
        if (request.inUse && request.sourceNote == sourceNote &&
            request.sourceChannel == sourceChannel) {
            return;
        }
        if (!request.inUse && !slot) slot = &request;
    }
    if (!slot) slot = &releases_[0];
    *slot = ReleaseRequest{sourceNote, sourceChannel, 1};
}

// A release-all stops what sounds now and the rest of unfinished strums. Notes that hits
// queued, and strum steps already due, are still sent: they belong to hits that were played,
// and a hit in the same millisecond as a chord change must sound. Release requests stay, so
// that a queued note whose pad is already up still ends once it has started.
void EngineCore::releaseAll() {
    releaseAllRequested_ = true;
    for (ActiveNote& note : active_) note.stopRequested = note.active;
    endUnfinishedStrums();
}

// A replaced or cut-off strum still plays the steps that were due: they go to the note-on
// queue, which the tick sends before any strum step.
void EngineCore::endUnfinishedStrums() {
    for (StrumStep& step : strums_) {
        if (step.pending && reached(now_, step.dueTime)) {
            enqueueNote(step.note, step.velocity, step.outputChannel, step.sourceNote,
                        step.sourceChannel, step.durationMode, step.outputDevice);
        }
        step.pending = 0;
    }
}

int EngineCore::endSoundingPitch(uint8_t note, uint8_t channel, const char* outputDevice) {
    const int lowestFreed = endTableNote(note, channel, outputDevice);
    for (BassVoice* voice : bassVoices_) {
        if (voice) voice->yieldPitch(note, channel, outputDevice);
    }
    return lowestFreed;
}

int EngineCore::endTableNote(uint8_t note, uint8_t channel, const char* outputDevice) {
    // Channels outside 1..16 are not in the set; they are always searched.
    const bool unlisted = channel < 1 || channel > kChannels;
    if (!unlisted && !tablePitches_.contains(channel, note)) return kActiveNoteSlots;
    int lowestFreed = kActiveNoteSlots;
    bool otherPortHoldsIt = false;
    for (int i = 0; i < kActiveNoteSlots; ++i) {
        ActiveNote& slot = active_[i];
        if (!slot.active || slot.note != note || slot.channel != channel) continue;
        if (!samePort(slot.outputDevice, outputDevice)) {
            otherPortHoldsIt = true;
            continue;
        }
        output_->noteOff(note, 0, channel, slot.outputDevice);
        if (!looperReplay_) recordNoteOff(note, channel);
        slot.active = 0;
        if (i < lowestFreed) lowestFreed = i;
    }
    if (!otherPortHoldsIt) tablePitches_.remove(channel, note);
    return lowestFreed;
}

// The slot for a note about to start, taken before its note-on: an older note of the same
// pitch ends first, and a stolen slot is freed before the new note starts, so that neither
// can silence the note that replaces it.
int EngineCore::slotForNewNote(uint8_t note, uint8_t channel, const char* outputDevice,
                               int& firstFree) {
    const int freed = endSoundingPitch(note, channel, outputDevice);
    if (freed < firstFree) firstFree = freed;
    return stealActiveSlot(firstFree);
}

bool EngineCore::anyNoteSounding() const {
    for (const ActiveNote& note : active_) {
        if (note.active) return true;
    }
    return false;
}

bool EngineCore::anyGateNoteSounding() const {
    for (const ActiveNote& note : active_) {
        if (note.active && note.fromGateMode) return true;
    }
    return false;
}

bool EngineCore::needsTick() const {
    if (!config_) return false;
    if (releaseAllRequested_ || anyNoteSounding()) return true;
    for (const QueuedNote& queued : queue_) {
        if (queued.inUse) return true;
    }
    for (const ReleaseRequest& request : releases_) {
        if (request.inUse) return true;
    }
    for (const StrumStep& step : strums_) {
        if (step.pending) return true;
    }
    for (const PadTestRelease& release : padTestReleases_) {
        if (release.pending) return true;
    }
    const ChordInputState& chord = chordInput_;
    if (chord.rebuildRequested || chord.debounceOpen || chord.latchReleaseTime != 0) return true;
    if (chord.waitingHitCount != 0) return true;
    for (bool pending : chord.releasePending) {
        if (pending) return true;
    }
    return false;
}

void EngineCore::clearNoteTables() {
    tablePitches_ = SourceSet{};
    for (QueuedNote& queued : queue_) queued.inUse = 0;
    for (ActiveNote& note : active_) note.active = 0;
    for (ReleaseRequest& request : releases_) request.inUse = 0;
    for (StrumStep& step : strums_) step.pending = 0;
}

void EngineCore::serviceReleaseAll() {
    if (!releaseAllRequested_) return;
    releaseAllRequested_ = false;
    for (ActiveNote& note : active_) {
        if (!note.active || !note.stopRequested) continue;
        output_->noteOff(note.note, 0, note.channel, note.outputDevice);
        note.active = 0;
    }
}

// A release waits while its source still has notes to start: a strum step not yet due, or a
// queued note (a pad hit and released within one millisecond), so that those notes are
// stopped too once they have been sent.
void EngineCore::markSourcesStillStarting(SourceSet& busy) const {
    for (const StrumStep& step : strums_) {
        if (step.pending) busy.add(step.sourceChannel, step.sourceNote);
    }
    for (const QueuedNote& queued : queue_) {
        if (queued.inUse) busy.add(queued.sourceChannel, queued.sourceNote);
    }
}

void EngineCore::serviceReleaseRequests() {
    bool anyRequest = false;
    for (const ReleaseRequest& request : releases_) anyRequest = anyRequest || request.inUse;
    if (!anyRequest) return;
    SourceSet busy;
    markSourcesStillStarting(busy);
    for (ReleaseRequest& request : releases_) {
        if (!request.inUse || busy.contains(request.sourceChannel, request.sourceNote)) continue;
        for (ActiveNote& note : active_) {
            if (!note.active || !note.endsOnRelease || note.sourceNote != request.sourceNote ||
                note.sourceChannel != request.sourceChannel) {
                continue;
            }
            output_->noteOff(note.note, 0, note.channel, note.outputDevice);
            recordNoteOff(note.note, note.channel);
            note.active = 0;
        }
        request.inUse = 0;
    }
}

void EngineCore::flushQueue() {
    int firstFree = 0;
    for (QueuedNote& queued : queue_) {
        if (!queued.inUse) continue;
        const int slot =
            slotForNewNote(queued.note, queued.outputChannel, queued.outputDevice, firstFree);
        output_->noteOn(queued.note, queued.velocity, queued.outputChannel, queued.outputDevice);
        if (!looperReplay_) recordNoteOn(queued.note, queued.velocity, queued.outputChannel);
        if (queued.sourceChannel == kUntrackedChannel) {
            registerSweepNote(slot, queued.note, queued.outputChannel, queued.sweepLengthMs,
                              queued.outputDevice);
        } else {
            fillActiveNote(slot, queued.note, queued.outputChannel, queued.sourceNote,
                           queued.sourceChannel, queued.durationMode, queued.outputDevice);
        }
        queued.inUse = 0;
    }
}

void EngineCore::expireNotes(uint32_t now) {
    for (ActiveNote& note : active_) {
        if (!note.active || !reached(now, note.endTime)) continue;
        output_->noteOff(note.note, 0, note.channel, note.outputDevice);
        if (!looperReplay_) recordNoteOff(note.note, note.channel);
        note.active = 0;
    }
}

void EngineCore::fireStrumSteps(uint32_t now) {
    int firstFree = 0;
    for (StrumStep& step : strums_) {
        if (!step.pending || !reached(now, step.dueTime)) continue;
        const int slot =
            slotForNewNote(step.note, step.outputChannel, step.outputDevice, firstFree);
        output_->noteOn(step.note, step.velocity, step.outputChannel, step.outputDevice);
        recordNoteOn(step.note, step.velocity, step.outputChannel);
        fillActiveNote(slot, step.note, step.outputChannel, step.sourceNote, step.sourceChannel,
                       step.durationMode, step.outputDevice);
        step.pending = 0;
    }
}

}  // namespace padchorus

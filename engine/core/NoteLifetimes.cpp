#include "NoteLifetimes.h"

#include "BassVoices.h"
#include "DeviceMatch.h"
#include "LooperLink.h"

namespace padchorus {

namespace {

// Wrap-safe: a note registered just before the 32-bit clock wraps still ends on time.
bool reached(uint32_t now, uint32_t time) {
    return static_cast<int32_t>(now - time) >= 0;
}

}  // namespace

NoteLifetimes::NoteLifetimes(CoreContext& context, LooperLink& looper, BassVoices& bassVoices)
    : CorePart(context), looper_(looper), bassVoices_(bassVoices) {}

void NoteLifetimes::registerActiveNote(uint8_t note, uint8_t channel, uint8_t sourceNote,
                                       uint8_t sourceChannel, DurationMode durationMode,
                                       const char* outputDevice) {
    fillActiveNote(stealActiveSlot(), note, channel, sourceNote, sourceChannel, durationMode,
                   outputDevice);
}

void NoteLifetimes::fillActiveNote(int slot, uint8_t note, uint8_t channel, uint8_t sourceNote,
                                   uint8_t sourceChannel, DurationMode durationMode,
                                   const char* outputDevice) {
    tablePitches_.add(channel, note);
    uint32_t length = kPassthroughSafetyMs;
    if (durationMode == DurationMode::GATE) length = config().noteDurationMs;
    if (durationMode == DurationMode::EXPRESSIVE) length = config().expressiveSafetyGateMs;
    active_[slot] = ActiveNote{now() + length,
                               note,
                               channel,
                               sourceNote,
                               sourceChannel,
                               1,
                               static_cast<uint8_t>(durationMode != DurationMode::GATE),
                               static_cast<uint8_t>(durationMode == DurationMode::GATE),
                               outputDevice};
}

void NoteLifetimes::registerTimedNote(uint8_t note, uint8_t channel, uint32_t durationMs,
                                      const char* outputDevice) {
    tablePitches_.add(channel, note);
    ActiveNote& slot = active_[stealActiveSlot()];
    slot = ActiveNote{now() + durationMs,   note, channel, kControlChangeSource,
                      kControlChangeSource, 1,    0,       0,
                      outputDevice};
}

// The first free slot at or after firstFree, or the one that would end first, stopped at once.
// A caller filling several slots in a row passes the same firstFree so that each search
// starts where the last one ended: slots before it are known to be taken.
int NoteLifetimes::stealActiveSlot(int& firstFree) {
    for (; firstFree < kActiveNoteSlots; ++firstFree) {
        if (!active_[firstFree].active) return firstFree++;
    }
    int victim = 0;
    int32_t victimLeft = static_cast<int32_t>(active_[0].endTime - now());
    for (int i = 1; i < kActiveNoteSlots; ++i) {
        const int32_t left = static_cast<int32_t>(active_[i].endTime - now());
        if (left < victimLeft) {
            victim = i;
            victimLeft = left;
        }
    }
    ActiveNote& stolen = active_[victim];
    output().noteOff(stolen.note, 0, stolen.channel, stolen.outputDevice);
    stolen.active = 0;
    return victim;
}

void NoteLifetimes::requestRelease(uint8_t sourceNote, uint8_t sourceChannel) {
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
void NoteLifetimes::releaseAll() {
    releaseAllRequested_ = true;
    for (ActiveNote& note : active_) note.stopRequested = note.active;
    endUnfinishedStrums();
}

// A replaced or cut-off strum still plays the steps that were due: they go to the note-on
// queue, which the tick sends before any strum step.
void NoteLifetimes::endUnfinishedStrums() {
    for (StrumStep& step : strums_) {
        if (step.pending && reached(now(), step.dueTime)) {
            enqueueNote(step.note, step.velocity, step.outputChannel, step.sourceNote,
                        step.sourceChannel, step.durationMode, step.outputDevice);
        }
        step.pending = 0;
    }
}

int NoteLifetimes::endSoundingPitch(uint8_t note, uint8_t channel, const char* outputDevice) {
    const int lowestFreed = endTableNote(note, channel, outputDevice);
    bassVoices_->yieldPitch(note, channel, outputDevice);
    return lowestFreed;
}

int NoteLifetimes::endTableNote(uint8_t note, uint8_t channel, const char* outputDevice) {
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
        output().noteOff(note, 0, channel, slot.outputDevice);
        if (!looper_->replaying()) looper_->recordNoteOff(note, channel);
        slot.active = 0;
        if (i < lowestFreed) lowestFreed = i;
    }
    if (!otherPortHoldsIt) tablePitches_.remove(channel, note);
    return lowestFreed;
}

// The slot for a note about to start, taken before its note-on: an older note of the same
// pitch ends first, and a stolen slot is freed before the new note starts, so that neither
// can silence the note that replaces it.
int NoteLifetimes::slotForNewNote(uint8_t note, uint8_t channel, const char* outputDevice,
                                  int& firstFree) {
    const int freed = endSoundingPitch(note, channel, outputDevice);
    if (freed < firstFree) firstFree = freed;
    return stealActiveSlot(firstFree);
}

bool NoteLifetimes::anyNoteSounding() const {
    for (const ActiveNote& note : active_) {
        if (note.active) return true;
    }
    return false;
}

bool NoteLifetimes::anyGateNoteSounding() const {
    for (const ActiveNote& note : active_) {
        if (note.active && note.fromGateMode) return true;
    }
    return false;
}

bool NoteLifetimes::needsTick() const {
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
    return false;
}

void NoteLifetimes::clear() {
    tablePitches_ = SourceSet{};
    for (QueuedNote& queued : queue_) queued.inUse = 0;
    for (ActiveNote& note : active_) note.active = 0;
    for (ReleaseRequest& request : releases_) request.inUse = 0;
    for (StrumStep& step : strums_) step.pending = 0;
}

void NoteLifetimes::serviceReleaseAll() {
    if (!releaseAllRequested_) return;
    releaseAllRequested_ = false;
    for (ActiveNote& note : active_) {
        if (!note.active || !note.stopRequested) continue;
        output().noteOff(note.note, 0, note.channel, note.outputDevice);
        note.active = 0;
    }
}

// A release waits while its source still has notes to start: a strum step not yet due, or a
// queued note (a pad hit and released within one millisecond), so that those notes are
// stopped too once they have been sent.
void NoteLifetimes::markSourcesStillStarting(SourceSet& busy) const {
    for (const StrumStep& step : strums_) {
        if (step.pending) busy.add(step.sourceChannel, step.sourceNote);
    }
    for (const QueuedNote& queued : queue_) {
        if (queued.inUse) busy.add(queued.sourceChannel, queued.sourceNote);
    }
}

void NoteLifetimes::serviceReleaseRequests() {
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
            output().noteOff(note.note, 0, note.channel, note.outputDevice);
            looper_->recordNoteOff(note.note, note.channel);
            note.active = 0;
        }
        request.inUse = 0;
    }
}

void NoteLifetimes::flushQueue() {
    int firstFree = 0;
    for (QueuedNote& queued : queue_) {
        if (!queued.inUse) continue;
        const int slot =
            slotForNewNote(queued.note, queued.outputChannel, queued.outputDevice, firstFree);
        output().noteOn(queued.note, queued.velocity, queued.outputChannel, queued.outputDevice);
        if (!looper_->replaying())
            looper_->recordNoteOn(queued.note, queued.velocity, queued.outputChannel);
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

void NoteLifetimes::expireNotes(uint32_t now) {
    for (ActiveNote& note : active_) {
        if (!note.active || !reached(now, note.endTime)) continue;
        output().noteOff(note.note, 0, note.channel, note.outputDevice);
        if (!looper_->replaying()) looper_->recordNoteOff(note.note, note.channel);
        note.active = 0;
    }
}

void NoteLifetimes::fireStrumSteps(uint32_t now) {
    int firstFree = 0;
    for (StrumStep& step : strums_) {
        if (!step.pending || !reached(now, step.dueTime)) continue;
        const int slot =
            slotForNewNote(step.note, step.outputChannel, step.outputDevice, firstFree);
        output().noteOn(step.note, step.velocity, step.outputChannel, step.outputDevice);
        looper_->recordNoteOn(step.note, step.velocity, step.outputChannel);
        fillActiveNote(slot, step.note, step.outputChannel, step.sourceNote, step.sourceChannel,
                       step.durationMode, step.outputDevice);
        step.pending = 0;
    }
}

void NoteLifetimes::enqueueNote(uint8_t note, uint8_t velocity, uint8_t outputChannel,
                                uint8_t sourceNote, uint8_t sourceChannel,
                                DurationMode durationMode, const char* outputDevice) {
    QueuedNote* slot = freeQueueSlot();
    if (!slot) return;
    *slot = QueuedNote{note,         velocity, outputChannel, sourceNote, sourceChannel,
                       durationMode, 1,        outputDevice};
}

// The tone lives under the source channel kUntrackedChannel so that the next tone can find
// and replace its timer with an immediate stop.
void NoteLifetimes::enqueueSweepTone(uint8_t note, uint8_t velocity, uint8_t outputChannel,
                                     const char* outputDevice, uint32_t lengthMs) {
    QueuedNote* slot = freeQueueSlot();
    if (!slot) return;
    *slot = QueuedNote{note,
                       velocity,
                       outputChannel,
                       kControlChangeSource,
                       kUntrackedChannel,
                       DurationMode::GATE,
                       1,
                       outputDevice,
                       lengthMs};
}

// The first free slot. A full queue keeps what it holds, each note already promised to a
// hit, and the new note is dropped and counted.
QueuedNote* NoteLifetimes::freeQueueSlot() {
    for (QueuedNote& candidate : queue_) {
        if (!candidate.inUse) return &candidate;
    }
    ++droppedNotes_;
    return nullptr;
}

void NoteLifetimes::startStrum(const StrumStep steps[], int count) {
    for (int i = 0; i < count && i < kStrumSlots; ++i) strums_[i] = steps[i];
}

// Without a guard to end them (a core bound straight to an output), the table's own notes
// still end one by one; with one, these note-offs are the guard's and it sends each once.
void NoteLifetimes::endActiveNotes() {
    for (ActiveNote& note : active_) {
        if (!note.active) continue;
        output().noteOff(note.note, 0, note.channel, note.outputDevice);
        if (!looper_->replaying()) looper_->recordNoteOff(note.note, note.channel);
        note.active = 0;
    }
    tablePitches_ = SourceSet{};
    releaseAllRequested_ = false;
}

void NoteLifetimes::replaceSweepTone(uint8_t note, uint8_t channel, const char* outputDevice) {
    if (dropSweepTone(note, channel)) {
        registerSweepNote(stealActiveSlot(), note, channel, 0, outputDevice);
    } else {
        shortenQueuedSweepTone(note, channel);
    }
}

// True when the tone was still sounding.
bool NoteLifetimes::dropSweepTone(uint8_t note, uint8_t channel) {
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

void NoteLifetimes::shortenQueuedSweepTone(uint8_t note, uint8_t channel) {
    for (QueuedNote& queued : queue_) {
        if (queued.inUse && queued.note == note && queued.outputChannel == channel &&
            queued.sourceChannel == kUntrackedChannel) {
            queued.sweepLengthMs = 0;
        }
    }
}

void NoteLifetimes::registerSweepNote(int slot, uint8_t note, uint8_t channel, uint32_t lengthMs,
                                      const char* outputDevice) {
    tablePitches_.add(channel, note);
    active_[slot] = ActiveNote{now() + lengthMs,  note, channel, kControlChangeSource,
                               kUntrackedChannel, 1,    0,       0,
                               outputDevice};
}

}  // namespace padchorus

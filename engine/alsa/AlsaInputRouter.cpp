#include "AlsaInputRouter.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace padchorus {

namespace {

// Larger system-exclusive chunks than this are not MIDI the engine acts on.
constexpr size_t kDecodeBufferBytes = 256;
constexpr int kMaxPollDescriptors = 4;

bool sameAddress(const snd_seq_addr_t& a, const snd_seq_addr_t& b) {
    return a.client == b.client && a.port == b.port;
}

bool isPortChange(snd_seq_event_type_t type) {
    switch (type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            return true;
        default:
            return false;
    }
}

void signal(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void requestRealtimePriority(int priority) {
    if (priority <= 0) return;
    sched_param param{};
    param.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

AlsaInputRouter::AlsaInputRouter(snd_seq_t* seq, int ownClient, int publicPort, int privateInput,
                                 int privateOutput, int realtimePriority)
    : seq_(seq),
      ownClient_(ownClient),
      publicPort_(publicPort),
      privateInput_(privateInput),
      privateOutput_(privateOutput),
      realtimePriority_(realtimePriority) {}

AlsaInputRouter::~AlsaInputRouter() {
    if (thread_.joinable()) {
        signal(stopFd_);
        thread_.join();
    }
    if (decoder_ != nullptr) snd_midi_event_free(decoder_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
}

bool AlsaInputRouter::start() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0 || stopFd_ < 0) return false;
    if (snd_midi_event_new(kDecodeBufferBytes, &decoder_) < 0) return false;
    // Every message the engine sees is complete, status byte included.
    snd_midi_event_no_status(decoder_, 1);
    thread_ = std::thread([this] { run(); });
    return true;
}

int AlsaInputRouter::attachSource(const snd_seq_addr_t& source, const MidiInputPort& port,
                                  MidiInputReceiver& receiver) {
    return attach(false, source, port, receiver);
}

int AlsaInputRouter::attachPublic(const MidiInputPort& port, MidiInputReceiver& receiver) {
    return attach(true, {}, port, receiver);
}

int AlsaInputRouter::attach(bool isPublic, const snd_seq_addr_t& source, const MidiInputPort& port,
                            MidiInputReceiver& receiver) {
    for (int index = 0; index < kMaxInputs; ++index) {
        Slot& slot = slots_[index];
        if (slot.used) continue;
        slot.used = true;
        slot.isPublic = isPublic;
        slot.source = source;
        slot.port = &port;
        slot.receiver = &receiver;
        slot.sounding.reset();
        slot.live.store(true, std::memory_order_release);
        return index;
    }
    return -1;
}

// The flag and the delivery mark are both sequentially consistent: either the MIDI thread
// sees the slot closed before it delivers, or this sees the delivery and waits it out.
void AlsaInputRouter::detach(int slot) {
    slots_[slot].live.store(false);
    while (delivering_.load() == slot) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    slots_[slot].used = false;
}

AlsaInputRouter::WakeUp AlsaInputRouter::takeWakeUp() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
    return {portsChanged_.exchange(false), linksChanged_.exchange(false)};
}

void AlsaInputRouter::wake() {
    signal(wakeFd_);
}

void AlsaInputRouter::run() {
    requestRealtimePriority(realtimePriority_);
    pollfd descriptors[kMaxPollDescriptors + 1];
    const int count = snd_seq_poll_descriptors(seq_, descriptors, kMaxPollDescriptors, POLLIN);
    descriptors[count] = {stopFd_, POLLIN, 0};
    for (;;) {
        if (::poll(descriptors, count + 1, -1) < 0 && errno != EINTR) return;
        if (descriptors[count].revents != 0) return;
        drain();
    }
}

void AlsaInputRouter::drain() {
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(seq_, &event);
        if (result == -ENOSPC) {
            // The kernel dropped what it held for us, note-offs included.
            overruns_.fetch_add(1);
            endSoundingNotes();
            wake();
            continue;
        }
        if (result < 0 || event == nullptr) return;
        dispatch(*event);
    }
}

void AlsaInputRouter::dispatch(const snd_seq_event_t& event) {
    if (event.source.client == SND_SEQ_CLIENT_SYSTEM) {
        noteAnnouncement(event);
        return;
    }
    const int slot = findSlot(event);
    if (slot < 0 || !enter(slot)) return;
    deliver(slots_[slot], event);
    leave();
}

bool AlsaInputRouter::enter(int slot) {
    delivering_.store(slot);
    if (slots_[slot].live.load()) return true;
    leave();
    return false;
}

void AlsaInputRouter::leave() {
    delivering_.store(-1);
}

// Our own ports coming and going are not changes. A dropped link of ours (its device went
// away, or we closed it) only makes the message thread check its links.
void AlsaInputRouter::noteAnnouncement(const snd_seq_event_t& event) {
    if (isPortChange(event.type) && event.data.addr.client != ownClient_) {
        portsChanged_.store(true);
        wake();
    } else if (event.type == SND_SEQ_EVENT_PORT_UNSUBSCRIBED && isPrivateLink(event.data.connect)) {
        linksChanged_.store(true);
        wake();
    }
}

bool AlsaInputRouter::isPrivateLink(const snd_seq_connect_t& link) const {
    return (link.dest.client == ownClient_ && link.dest.port == privateInput_) ||
           (link.sender.client == ownClient_ && link.sender.port == privateOutput_);
}

int AlsaInputRouter::findSlot(const snd_seq_event_t& event) const {
    const bool toPublic = event.dest.port == publicPort_;
    if (!toPublic && event.dest.port != privateInput_) return -1;
    for (int index = 0; index < kMaxInputs; ++index) {
        const Slot& slot = slots_[index];
        if (!slot.live.load(std::memory_order_acquire) || slot.isPublic != toPublic) continue;
        if (toPublic || sameAddress(slot.source, event.source)) return index;
    }
    return -1;
}

void AlsaInputRouter::deliver(Slot& slot, const snd_seq_event_t& event) {
    uint8_t bytes[kDecodeBufferBytes];
    const long size = snd_midi_event_decode(decoder_, bytes, sizeof bytes, &event);
    if (size <= 0) return;
    const uint8_t kind = bytes[0] & 0xF0;
    if (size == 3 && (kind == 0x90 || kind == 0x80)) {
        slot.sounding[(bytes[0] & 0x0F) * 128 + (bytes[1] & 0x7F)] = kind == 0x90 && bytes[2] > 0;
    }
    slot.receiver->handleIncomingMidiMessageWithoutWaiting(*slot.port, bytes,
                                                           static_cast<size_t>(size));
}

// Every note a source started and whose end may have been dropped is ended, so nothing the
// engine plays for it hangs. These note-offs wait for the engine rather than risk a full
// queue after a flood: the engine lock is only ever held briefly.
void AlsaInputRouter::endSoundingNotes() {
    for (int index = 0; index < kMaxInputs; ++index) {
        if (!enter(index)) continue;
        endSoundingNotes(slots_[index]);
        leave();
    }
}

void AlsaInputRouter::endSoundingNotes(Slot& slot) {
    for (size_t index = 0; index < slot.sounding.size(); ++index) {
        if (!slot.sounding[index]) continue;
        const uint8_t noteOff[3] = {static_cast<uint8_t>(0x80 | (index / 128)),
                                    static_cast<uint8_t>(index % 128), 0};
        slot.receiver->handleIncomingMidiMessage(*slot.port, noteOff, sizeof noteOff);
    }
    slot.sounding.reset();
}

}  // namespace padchorus

#include "JackClient.h"

#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace padchorus {

namespace {

// Room for several cycles of dense output from the timer and the message thread.
constexpr size_t kQueueBytes = 16384;
constexpr size_t kMaxQueuedMessage = 255;
// A closing port waits at most this long for a cycle to end; a server that hangs longer is
// treated as gone for this port.
constexpr auto kCycleWaitLimit = std::chrono::milliseconds(500);

// The client whose process callback runs on this thread right now, if any.
thread_local const JackClient* runningClient = nullptr;

// Each queued message is one length byte followed by its bytes, written as one unit.
// False when the message did not fit and was dropped.
bool writeFramed(jack_ringbuffer_t* ring, const uint8_t* bytes, size_t size) {
    if (size == 0 || size > kMaxQueuedMessage) return false;
    if (jack_ringbuffer_write_space(ring) < size + 1) return false;
    const auto length = static_cast<uint8_t>(size);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&length), 1);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(bytes), size);
    return true;
}

bool readFramed(jack_ringbuffer_t* ring, uint8_t* bytes, size_t& size) {
    uint8_t length = 0;
    if (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&length), 1) != 1) return false;
    if (jack_ringbuffer_read_space(ring) < length + 1u) return false;
    jack_ringbuffer_read_advance(ring, 1);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(bytes), length);
    size = length;
    return true;
}

}  // namespace

JackClient::JackClient(std::string clientName) : clientName_(std::move(clientName)) {}

JackClient::~JackClient() {
    disconnect();
    for (Slot& slot : slots_) {
        if (slot.queued != nullptr) jack_ringbuffer_free(slot.queued);
    }
}

bool JackClient::connect() {
    return openClient(true);
}

bool JackClient::openClient(bool dropQueued) {
    if (client_ != nullptr) return true;
    jack_status_t status{};
    client_ = jack_client_open(clientName_.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) return false;
    lost_ = false;
    installCallbacks();
    for (Slot& slot : slots_) {
        if (slot.used) slot.live.store(registerPort(slot), std::memory_order_release);
    }
    discardQueued_ = dropQueued;
    // A cycle cut off by the lost server never ended; no cycle runs until activation.
    cyclesEnded_ = cyclesStarted_.load();
    if (jack_activate(client_) != 0) {
        disconnect();
        return false;
    }
    active_ = true;
    for (Slot& slot : slots_) {
        if (slot.used) linkPeer(slot);
    }
    return true;
}

void JackClient::disconnect() {
    if (client_ == nullptr) return;
    active_ = false;
    cutCallbacks();
    // libjack may hang or crash closing a client whose server has gone, so such a client is
    // left as it is, gate included: what it holds is small and stays small, one per loss of
    // the server. A closed client's threads are gone once the close returns.
    if (lost_) {
        waitForRunningCycle();
    } else {
        jack_deactivate(client_);
        jack_client_close(client_);
        delete gate_;
    }
    gate_ = nullptr;
    client_ = nullptr;
    for (Slot& slot : slots_) slot.port = nullptr;
}

// A notification running now ends before this returns; a cycle running now ends before the
// client is deactivated (or, with the server gone, within the cycle wait).
void JackClient::cutCallbacks() {
    gate_->processing.store(nullptr);
    std::lock_guard<std::mutex> guard(gate_->notifying);
    gate_->notified = nullptr;
}

// The same server still plays what we sent before: what waits in the queues (note-offs of
// notes that are sounding among it) leaves late rather than never.
bool JackClient::reopen() {
    const std::vector<std::vector<std::string>> links = currentLinks();
    disconnect();
    if (!openClient(false)) return false;
    restoreLinks(links);
    return true;
}

// Per slot, the full names of the ports it is connected to.
std::vector<std::vector<std::string>> JackClient::currentLinks() const {
    std::vector<std::vector<std::string>> links(kMaxPorts);
    if (client_ == nullptr || lost_) return links;
    for (int index = 0; index < kMaxPorts; ++index) {
        const Slot& slot = slots_[index];
        if (!slot.used || slot.port == nullptr) continue;
        const char** names = jack_port_get_all_connections(client_, slot.port);
        if (names == nullptr) continue;
        for (const char** name = names; *name != nullptr; ++name) links[index].emplace_back(*name);
        jack_free(names);
    }
    return links;
}

// A port that went away in between is simply not linked again.
void JackClient::restoreLinks(const std::vector<std::vector<std::string>>& links) {
    for (int index = 0; index < kMaxPorts; ++index) {
        const Slot& slot = slots_[index];
        if (!slot.used || slot.port == nullptr) continue;
        const char* ours = jack_port_name(slot.port);
        for (const std::string& peer : links[index]) {
            if (slot.input) {
                jack_connect(client_, peer.c_str(), ours);
            } else {
                jack_connect(client_, ours, peer.c_str());
            }
        }
    }
}

void JackClient::installCallbacks() {
    gate_ = new CallbackGate;
    gate_->processing.store(this);
    gate_->notified = this;
    jack_set_process_callback(client_, &JackClient::process, gate_);
    jack_set_port_registration_callback(client_, &JackClient::onPortRegistered, gate_);
    jack_set_port_rename_callback(client_, &JackClient::onPortRenamed, gate_);
    jack_on_info_shutdown(client_, &JackClient::onShutdown, gate_);
}

std::vector<JackClient::ListedPort> JackClient::listPorts(bool readable) const {
    std::vector<ListedPort> listed;
    if (client_ == nullptr || lost_) return listed;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        readable ? JackPortIsOutput : JackPortIsInput);
    if (ports == nullptr) return listed;
    for (const char** name = ports; *name != nullptr; ++name) {
        const jack_port_t* port = jack_port_by_name(client_, *name);
        const bool physical = port != nullptr && (jack_port_flags(port) & JackPortIsPhysical) != 0;
        listed.push_back({*name, physical});
    }
    jack_free(ports);
    return listed;
}

bool JackClient::isOwnPort(const std::string& fullName) const {
    if (client_ == nullptr) return false;
    const std::string prefix = std::string(jack_get_client_name(client_)) + ":";
    return fullName.compare(0, prefix.size(), prefix) == 0;
}

int JackClient::processPriority() const {
    if (client_ == nullptr || !jack_is_realtime(client_)) return -1;
    return jack_client_real_time_priority(client_);
}

jack_nframes_t JackClient::serverCycleFrame() const {
    if (client_ == nullptr || lost_) return 0;
    return jack_last_frame_time(client_);
}

jack_nframes_t JackClient::sampleRate() const {
    if (client_ == nullptr || lost_) return 0;
    return jack_get_sample_rate(client_);
}

int JackClient::allocateSlot(bool input, const std::string& shortName, const std::string& peer) {
    for (int index = 0; index < kMaxPorts; ++index) {
        Slot& slot = slots_[index];
        if (slot.used) continue;
        slot.input = input;
        slot.shortName = shortName;
        slot.peer = peer;
        slot.port = nullptr;
        return index;
    }
    return kNoSlot;
}

bool JackClient::registerPort(Slot& slot) {
    if (client_ == nullptr) return false;
    const unsigned long flags = slot.input ? JackPortIsInput : JackPortIsOutput;
    slot.port =
        jack_port_register(client_, slot.shortName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    return slot.port != nullptr;
}

bool JackClient::linkPeer(Slot& slot) {
    if (slot.port == nullptr || slot.peer.empty()) return true;
    const char* ours = jack_port_name(slot.port);
    const int result = slot.input ? jack_connect(client_, slot.peer.c_str(), ours)
                                  : jack_connect(client_, ours, slot.peer.c_str());
    return result == 0 || result == EEXIST;
}

int JackClient::openInput(const std::string& shortName, const std::string& peer,
                          const MidiInputPort& source, MidiInputReceiver& receiver) {
    return open(true, shortName, peer, &source, &receiver);
}

int JackClient::openOutput(const std::string& shortName, const std::string& peer) {
    return open(false, shortName, peer, nullptr, nullptr);
}

// Without a server a port of our own is still held, and registered once a server answers; a
// link to another program's port needs that port now.
int JackClient::open(bool input, const std::string& shortName, const std::string& peer,
                     const MidiInputPort* source, MidiInputReceiver* receiver) {
    if (client_ == nullptr && !peer.empty()) return kNoSlot;
    const int index = allocateSlot(input, shortName, peer);
    if (index == kNoSlot) return kNoSlot;
    Slot& slot = slots_[index];
    slot.source = source;
    slot.receiver = receiver;
    if (client_ != nullptr && !(registerPort(slot) && linkPeer(slot))) {
        if (slot.port != nullptr) jack_port_unregister(client_, slot.port);
        slot.port = nullptr;
        return kNoSlot;
    }
    if (!input) slot.queued = jack_ringbuffer_create(kQueueBytes);
    slot.used = true;
    slot.live.store(client_ != nullptr, std::memory_order_release);
    return index;
}

void JackClient::close(int index) {
    if (index < 0 || index >= kMaxPorts || !slots_[index].used) return;
    Slot& slot = slots_[index];
    if (!slot.input) waitUntilSent(slot);
    slot.live.store(false);
    waitForRunningCycle();
    if (client_ != nullptr && slot.port != nullptr && !lost_)
        jack_port_unregister(client_, slot.port);
    slot.port = nullptr;
    if (slot.queued != nullptr) jack_ringbuffer_free(slot.queued);
    slot.queued = nullptr;
    slot.source = nullptr;
    slot.receiver = nullptr;
    slot.buffer = nullptr;
    slot.used = false;
}

// The port stays registered and linked, so the links others made to it stay too.
void JackClient::setReceiver(int index, const MidiInputPort* source, MidiInputReceiver* receiver) {
    if (index < 0 || index >= kMaxPorts || !slots_[index].used || !slots_[index].input) return;
    Slot& slot = slots_[index];
    const bool live = slot.live.exchange(false);
    waitForRunningCycle();
    slot.source = source;
    slot.receiver = receiver;
    slot.live.store(live, std::memory_order_release);
}

// A cycle that started before the slot was marked closed may still be using it; one that
// starts later sees it closed. Both counters and the flag are sequentially consistent.
void JackClient::waitForRunningCycle() {
    const uint64_t started = cyclesStarted_.load();
    const auto limit = std::chrono::steady_clock::now() + kCycleWaitLimit;
    while (cyclesEnded_.load() < started && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// What was sent last (the all-notes-off of a stop) still leaves before the port goes: the
// cycle that takes it from the queue must be over for every client, which is so once the next
// cycle has started.
void JackClient::waitUntilSent(const Slot& slot) {
    const auto limit = std::chrono::steady_clock::now() + kCycleWaitLimit;
    const auto waiting = [&] {
        return active_ && slot.live && slot.port != nullptr &&
               std::chrono::steady_clock::now() < limit;
    };
    while (waiting() && jack_ringbuffer_read_space(slot.queued) > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const uint64_t drainedBy = cyclesStarted_.load();
    while (waiting() && cyclesStarted_.load() <= drainedBy) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void JackClient::send(int index, const uint8_t* bytes, size_t size) {
    if (index < 0 || index >= kMaxPorts || size == 0) return;
    Slot& slot = slots_[index];
    if (runningClient == this) {
        if (slot.preparedCycle == cycle_ && slot.buffer != nullptr) {
            if (jack_midi_event_write(slot.buffer, currentFrame_, bytes, size) != 0) countDrop();
            return;
        }
    }
    if (!active_.load(std::memory_order_relaxed) || slot.queued == nullptr) return;
    if (!writeFramed(slot.queued, bytes, size)) countDrop();
}

int JackClient::process(jack_nframes_t frames, void* gate) {
    JackClient* client = static_cast<CallbackGate*>(gate)->processing.load();
    if (client != nullptr) client->runCycle(frames);
    return 0;
}

void JackClient::runCycle(jack_nframes_t frames) {
    cyclesStarted_.fetch_add(1);
    runningClient = this;
    ++cycle_;
    currentFrame_ = 0;
    prepareOutputs(frames);
    deliverInputs(frames);
    runningClient = nullptr;
    cyclesEnded_.fetch_add(1);
}

// What other threads queued since the last cycle leaves first, at the cycle's first frame.
void JackClient::prepareOutputs(jack_nframes_t frames) {
    const bool discard = discardQueued_.exchange(false);
    uint8_t bytes[kMaxQueuedMessage];
    for (Slot& slot : slots_) {
        if (!slot.live.load(std::memory_order_acquire) || slot.input || slot.port == nullptr)
            continue;
        slot.buffer = jack_port_get_buffer(slot.port, frames);
        jack_midi_clear_buffer(slot.buffer);
        slot.preparedCycle = cycle_;
        size_t size = 0;
        while (readFramed(slot.queued, bytes, size)) {
            if (!discard && jack_midi_event_write(slot.buffer, 0, bytes, size) != 0) countDrop();
        }
    }
}

int JackClient::gatherInputs(jack_nframes_t frames) {
    int count = 0;
    for (Slot& slot : slots_) {
        if (!slot.live.load(std::memory_order_acquire) || !slot.input || slot.port == nullptr ||
            slot.receiver == nullptr)
            continue;
        void* buffer = jack_port_get_buffer(slot.port, frames);
        const uint32_t events = jack_midi_get_event_count(buffer);
        if (events == 0) continue;
        InputCursor& cursor = cursors_[count];
        cursor = InputCursor{&slot, buffer, events, 0, {}};
        if (jack_midi_event_get(&cursor.event, buffer, 0) == 0) ++count;
    }
    return count;
}

// Events of all inputs in frame order; at equal frames, in port order.
void JackClient::deliverInputs(jack_nframes_t frames) {
    int pending = gatherInputs(frames);
    while (pending > 0) {
        int earliest = 0;
        for (int index = 1; index < pending; ++index) {
            if (cursors_[index].event.time < cursors_[earliest].event.time) earliest = index;
        }
        InputCursor& cursor = cursors_[earliest];
        currentFrame_ = std::max(currentFrame_, cursor.event.time);
        if (cursor.event.size > 0) {
            cursor.slot->receiver->handleIncomingMidiMessageWithoutWaiting(
                *cursor.slot->source, cursor.event.buffer, cursor.event.size);
        }
        const bool more = ++cursor.next < cursor.count &&
                          jack_midi_event_get(&cursor.event, cursor.buffer, cursor.next) == 0;
        if (!more) cursor = cursors_[--pending];
    }
}

template <typename Fn>
void JackClient::notify(void* gate, Fn fn) {
    auto& callbacks = *static_cast<CallbackGate*>(gate);
    std::lock_guard<std::mutex> guard(callbacks.notifying);
    if (callbacks.notified != nullptr) fn(*callbacks.notified);
}

void JackClient::onPortRegistered(jack_port_id_t, int, void* gate) {
    notify(gate, [](JackClient& client) {
        if (client.onGraphChange_) client.onGraphChange_();
    });
}

void JackClient::onPortRenamed(jack_port_id_t, const char*, const char*, void* gate) {
    onPortRegistered(0, 0, gate);
}

// May run on the process thread, so it only records the loss; the message thread notices it.
void JackClient::onShutdown(jack_status_t, const char*, void* gate) {
    notify(gate, [](JackClient& client) {
        client.active_ = false;
        client.lost_ = true;
    });
}

}  // namespace padchorus

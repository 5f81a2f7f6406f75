#include "JackProbe.h"

#include <jack/midiport.h>
#include <jack/thread.h>

#include <cerrno>
#include <cstring>

namespace padchorus::test {

namespace {

constexpr size_t kRingBytes = 1 << 20;

// Each message travels through a ring buffer as one length byte, the frame time and its bytes.
constexpr size_t kHeader = 1 + sizeof(jack_nframes_t);

bool readFramed(jack_ringbuffer_t* ring, uint8_t* bytes, uint8_t& size, jack_nframes_t& frame) {
    char header[kHeader];
    if (jack_ringbuffer_peek(ring, header, kHeader) != kHeader) return false;
    size = static_cast<uint8_t>(header[0]);
    if (jack_ringbuffer_read_space(ring) < size + kHeader) return false;
    std::memcpy(&frame, header + 1, sizeof frame);
    jack_ringbuffer_read_advance(ring, kHeader);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(bytes), size);
    return true;
}

void writeFramed(jack_ringbuffer_t* ring, const uint8_t* bytes, size_t size, jack_nframes_t frame) {
    if (size > 255 || jack_ringbuffer_write_space(ring) < size + kHeader) return;
    char header[kHeader];
    header[0] = static_cast<char>(size);
    std::memcpy(header + 1, &frame, sizeof frame);
    jack_ringbuffer_write(ring, header, kHeader);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

JackProbe::JackProbe(const std::string& clientName, bool physical) {
    jack_status_t status{};
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) return;
    const unsigned long extra = physical ? JackPortIsPhysical | JackPortIsTerminal : 0;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | extra, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | extra, 0);
    outgoing_ = jack_ringbuffer_create(kRingBytes);
    incoming_ = jack_ringbuffer_create(kRingBytes);
    jack_set_process_callback(client_, &JackProbe::process, this);
    jack_activate(client_);
}

JackProbe::~JackProbe() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
    jack_ringbuffer_free(outgoing_);
    jack_ringbuffer_free(incoming_);
}

std::string JackProbe::outputPort() const {
    return jack_port_name(out_);
}

std::string JackProbe::inputPort() const {
    return jack_port_name(in_);
}

int JackProbe::process(jack_nframes_t frames, void* self) {
    auto& probe = *static_cast<JackProbe*>(self);
    const jack_nframes_t cycleStart = jack_last_frame_time(probe.client_);
    void* inBuffer = jack_port_get_buffer(probe.in_, frames);
    const uint32_t count = jack_midi_get_event_count(inBuffer);
    for (uint32_t index = 0; index < count; ++index) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, inBuffer, index) == 0) {
            writeFramed(probe.incoming_, event.buffer, event.size, cycleStart + event.time);
        }
    }
    void* outBuffer = jack_port_get_buffer(probe.out_, frames);
    jack_midi_clear_buffer(outBuffer);
    uint8_t bytes[255];
    uint8_t size = 0;
    jack_nframes_t queuedAt = 0;
    while (readFramed(probe.outgoing_, bytes, size, queuedAt)) {
        jack_midi_event_write(outBuffer, 0, bytes, size);
        probe.lastSentFrame_ = cycleStart;
    }
    ++probe.cycles_;
    return 0;
}

void JackProbe::send(const Bytes& message) {
    std::lock_guard<std::mutex> guard(sendMutex_);
    writeFramed(outgoing_, message.data(), message.size(), 0);
}

void JackProbe::drainReceived() {
    uint8_t bytes[255];
    uint8_t size = 0;
    jack_nframes_t frame = 0;
    while (readFramed(incoming_, bytes, size, frame)) {
        received_.emplace_back(bytes, bytes + size);
        receivedFrames_.push_back(frame);
    }
}

std::vector<jack_nframes_t> JackProbe::receivedFrames() {
    std::lock_guard<std::mutex> guard(receivedMutex_);
    drainReceived();
    return receivedFrames_;
}

std::vector<JackProbe::Bytes> JackProbe::received() {
    std::lock_guard<std::mutex> guard(receivedMutex_);
    drainReceived();
    return received_;
}

void JackProbe::clearReceived() {
    std::lock_guard<std::mutex> guard(receivedMutex_);
    drainReceived();
    received_.clear();
    receivedFrames_.clear();
}

std::string JackProbe::findPort(const std::string& pattern, unsigned long flags) const {
    const char** ports = jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, flags);
    if (ports == nullptr) return {};
    std::string found = ports[0] != nullptr ? ports[0] : "";
    jack_free(ports);
    return found;
}

bool JackProbe::connect(const std::string& source, const std::string& destination) {
    const int result = jack_connect(client_, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}

namespace {

std::vector<std::string> takeNames(const char** names) {
    std::vector<std::string> list;
    if (names == nullptr) return list;
    for (const char** name = names; *name != nullptr; ++name) list.emplace_back(*name);
    jack_free(names);
    return list;
}

}  // namespace

std::vector<std::string> JackProbe::allPorts() const {
    return takeNames(jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0));
}

std::vector<std::string> JackProbe::connections(const std::string& port) const {
    jack_port_t* found = jack_port_by_name(client_, port.c_str());
    if (found == nullptr) return {};
    return takeNames(jack_port_get_all_connections(client_, found));
}

int JackProbe::clientPriority() const {
    return jack_is_realtime(client_) ? jack_client_real_time_priority(client_) : -1;
}

}  // namespace padchorus::test

#include "AlsaProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace padchorus::test {

namespace {

constexpr size_t kCodecBytes = 256;
constexpr int kPollTimeoutMs = 20;

size_t messageLength(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 2;
        case 0xF0:
            return 1;
        default:
            return 3;
    }
}

}  // namespace

std::vector<Bytes> splitMidiStream(const Bytes& stream) {
    std::vector<Bytes> messages;
    Bytes current;
    uint8_t running = 0;
    for (uint8_t byte : stream) {
        if (byte & 0x80) {
            running = byte;
            current = {byte};
        } else if (running != 0) {
            if (current.empty()) current = {running};
            current.push_back(byte);
        }
        if (!current.empty() && current.size() == messageLength(current[0])) {
            messages.push_back(current);
            current.clear();
        }
    }
    return messages;
}

AlsaProbe::AlsaProbe(const char* clientName, const char* portName) {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        seq_ = nullptr;
        return;
    }
    snd_seq_set_client_name(seq_, clientName);
    port_ =
        snd_seq_create_simple_port(seq_, portName,
                                   SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                       SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_new(kCodecBytes, &encoder_);
    snd_midi_event_new(kCodecBytes, &decoder_);
    snd_midi_event_no_status(decoder_, 1);
    thread_ = std::thread([this] { receive(); });
}

AlsaProbe::~AlsaProbe() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (encoder_ != nullptr) snd_midi_event_free(encoder_);
    if (decoder_ != nullptr) snd_midi_event_free(decoder_);
    if (seq_ != nullptr) snd_seq_close(seq_);
}

snd_seq_addr_t AlsaProbe::address() const {
    return {static_cast<unsigned char>(snd_seq_client_id(seq_)), static_cast<unsigned char>(port_)};
}

std::string AlsaProbe::identifier() const {
    return std::to_string(address().client) + ":" + std::to_string(address().port);
}

// Like any program on a full receiver, a send to it is dropped by the kernel, not retried.
void AlsaProbe::send(const Bytes& message) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_midi_event_reset_encode(encoder_);
    snd_midi_event_encode(encoder_, message.data(), static_cast<long>(message.size()), &event);
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(seq_, &event);
}

std::vector<Bytes> AlsaProbe::received() {
    std::lock_guard<std::mutex> guard(receivedMutex_);
    return received_;
}

void AlsaProbe::clearReceived() {
    std::lock_guard<std::mutex> guard(receivedMutex_);
    received_.clear();
}

void AlsaProbe::receive() {
    pollfd descriptor{};
    snd_seq_poll_descriptors(seq_, &descriptor, 1, POLLIN);
    while (!stop_) {
        if (::poll(&descriptor, 1, kPollTimeoutMs) <= 0) continue;
        snd_seq_event_t* event = nullptr;
        while (snd_seq_event_input(seq_, &event) >= 0 && event != nullptr) {
            uint8_t bytes[kCodecBytes];
            const long size = snd_midi_event_decode(decoder_, bytes, sizeof bytes, event);
            if (size <= 0) continue;
            std::lock_guard<std::mutex> guard(receivedMutex_);
            received_.emplace_back(bytes, bytes + size);
        }
    }
}

int AlsaProbe::clientsNamed(const std::string& name) {
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    snd_seq_client_info_set_client(info, -1);
    int count = 0;
    while (snd_seq_query_next_client(seq_, info) >= 0) {
        count += name == snd_seq_client_info_get_name(info) ? 1 : 0;
    }
    return count;
}

int AlsaProbe::clientNamed(const std::string& name) {
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    snd_seq_client_info_set_client(info, -1);
    while (snd_seq_query_next_client(seq_, info) >= 0) {
        if (name == snd_seq_client_info_get_name(info)) return snd_seq_client_info_get_client(info);
    }
    return -1;
}

int AlsaProbe::connectionCount(const snd_seq_addr_t& port, bool fromIt) {
    snd_seq_query_subscribe_t* query = nullptr;
    snd_seq_query_subscribe_alloca(&query);
    snd_seq_query_subscribe_set_root(query, &port);
    snd_seq_query_subscribe_set_type(query,
                                     fromIt ? SND_SEQ_QUERY_SUBS_READ : SND_SEQ_QUERY_SUBS_WRITE);
    snd_seq_query_subscribe_set_index(query, 0);
    if (snd_seq_query_port_subscribers(seq_, query) < 0) return 0;
    return snd_seq_query_subscribe_get_num_subs(query);
}

bool AlsaProbe::connected(const snd_seq_addr_t& sender, const snd_seq_addr_t& destination) {
    snd_seq_port_subscribe_t* subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &destination);
    return snd_seq_get_port_subscription(seq_, subscription) >= 0;
}

// The kernel starts passing a device's input on at the first read; what is sent before that
// is lost, so that read happens here.
RawMidiDevice::RawMidiDevice(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ >= 0) received();
}

RawMidiDevice::~RawMidiDevice() {
    if (fd_ >= 0) ::close(fd_);
}

void RawMidiDevice::write(const Bytes& message) {
    [[maybe_unused]] const ssize_t written = ::write(fd_, message.data(), message.size());
}

std::vector<Bytes> RawMidiDevice::received() {
    uint8_t buffer[512];
    ssize_t size = 0;
    while ((size = ::read(fd_, buffer, sizeof buffer)) > 0) {
        stream_.insert(stream_.end(), buffer, buffer + size);
    }
    return splitMidiStream(stream_);
}

}  // namespace padchorus::test

/*
 * Opens the program's one sequencer client and creates its public port and two private ports. It
 * subscribes the private input to the system announce port, so port and link changes arrive beside
 * MIDI events. listPorts and cardId supply what naming needs. linkFrom and linkTo build a Link
 * between our private port and a peer, subscribe it and remember it in links_. relinkDropped
 * re-subscribes any remembered link the system dropped, and the unlink calls forget it.
 */
#include "AlsaSequencer.h"

#include <cstring>

namespace padchorus {

namespace {

constexpr const char* kClientName = "PadChorus";
constexpr const char* kPrivateInputName = "PadChorus devices in";
constexpr const char* kPrivateOutputName = "PadChorus devices out";
constexpr const char* kMidiThroughName = "Midi Through";
// The kernel's default of 200 events overflows after a short burst while the input thread
// waits for the engine; 2000 is the most it grants a client.
constexpr int kInputPoolEvents = 2000;
constexpr int kFallbackInputPoolEvents = 1000;
constexpr unsigned kPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

// alsa-lib prints its errors to standard error by default, also from the MIDI thread.
void silentError(const char*, int, const char*, int, const char*, ...) {}

// Hides our own client and the system client, and hides Midi Through, which is matched by its
// client name.
bool isOwnOrSystem(snd_seq_client_info_t* info, int ownClient) {
    const int client = snd_seq_client_info_get_client(info);
    return client == ownClient || client == SND_SEQ_CLIENT_SYSTEM ||
           std::strcmp(snd_seq_client_info_get_name(info), kMidiThroughName) == 0;
}

bool isKernel(snd_seq_client_info_t* info) {
    return snd_seq_client_info_get_type(info) == SND_SEQ_KERNEL_CLIENT;
}

// A port must offer both plain and subscription access in the wanted direction, because links are
// made by subscription. Ports flagged NO_EXPORT are skipped.
bool offersDirection(snd_seq_port_info_t* info, bool inputs) {
    const unsigned caps = snd_seq_port_info_get_capability(info);
    if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) return false;
    const unsigned wanted = inputs ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                   : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    return (caps & wanted) == wanted;
}

}  // namespace

// The error handler is set before the open so that the open's own errors are silenced too; it
// applies to the whole process. When createPorts fails, the unique_ptr destroys the sequencer,
// whose destructor closes the handle.
std::unique_ptr<AlsaSequencer> AlsaSequencer::open() {
    snd_lib_error_set_handler(&silentError);
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return nullptr;
    std::unique_ptr<AlsaSequencer> sequencer(new AlsaSequencer(seq));
    if (!sequencer->createPorts()) return nullptr;
    return sequencer;
}

// When 2000 is refused, the client asks for 1000. If that is refused as well, the result is
// ignored and the kernel's default pool stays.
AlsaSequencer::AlsaSequencer(snd_seq_t* seq) : seq_(seq), client_(snd_seq_client_id(seq)) {
    snd_seq_set_client_name(seq_, kClientName);
    if (snd_seq_set_client_pool_input(seq_, kInputPoolEvents) < 0) {
        snd_seq_set_client_pool_input(seq_, kFallbackInputPoolEvents);
    }
}

AlsaSequencer::~AlsaSequencer() {
    snd_seq_close(seq_);
}

// The private input is writable only directly, never by subscription from others, so
// nothing but the links this program makes and the system's announcements arrive there.
bool AlsaSequencer::createPorts() {
    // Created first so that it takes the new client's first port number. All three ports are
    // attempted even after a failure, and any failure fails the open.
    publicPort_ = createPort(kClientName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE |
                                              SND_SEQ_PORT_CAP_DUPLEX);
    privateInput_ = createPort(kPrivateInputName, SND_SEQ_PORT_CAP_WRITE);
    privateOutput_ = createPort(kPrivateOutputName, SND_SEQ_PORT_CAP_READ);
    if (publicPort_ < 0 || privateInput_ < 0 || privateOutput_ < 0) return false;
    // This subscription is what makes the system's announcements of port and subscription changes
    // reach the private input; without it the open fails.
    return snd_seq_connect_from(seq_, privateInput_, SND_SEQ_CLIENT_SYSTEM,
                                SND_SEQ_PORT_SYSTEM_ANNOUNCE) >= 0;
}

int AlsaSequencer::createPort(const char* name, unsigned capabilities) {
    return snd_seq_create_simple_port(seq_, name, capabilities, kPortType);
}

// Starting from client -1 and port -1 makes each query_next call return the first entry. The infos
// live on the stack until return.
std::vector<AlsaListedPort> AlsaSequencer::listPorts(bool inputs) const {
    std::vector<AlsaListedPort> listed;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        if (isOwnOrSystem(client, client_)) continue;
        const int clientId = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            if (!offersDirection(port, inputs)) continue;
            listed.push_back({clientId, snd_seq_port_info_get_port(port),
                              snd_seq_client_info_get_card(client),
                              snd_seq_client_info_get_name(client),
                              snd_seq_port_info_get_name(port), isKernel(client)});
        }
    }
    return listed;
}

// Opens the control device by card number, so card 1 becomes "hw:1". An empty string comes back
// when the open or the info query fails.
std::string AlsaSequencer::cardId(int card) {
    snd_ctl_t* control = nullptr;
    const std::string device = "hw:" + std::to_string(card);
    if (snd_ctl_open(&control, device.c_str(), 0) < 0) return {};
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    std::string id;
    if (snd_ctl_card_info(control, info) >= 0) id = snd_ctl_card_info_get_id(info);
    snd_ctl_close(control);
    return id;
}

// A link from a source ends at our private input, and toDestination builds the reverse direction
// from our private output. Client and port numbers are narrowed to the bytes an address holds.
AlsaSequencer::Link AlsaSequencer::fromSource(const snd_seq_addr_t& source) const {
    return {source,
            {static_cast<unsigned char>(client_), static_cast<unsigned char>(privateInput_)}};
}

AlsaSequencer::Link AlsaSequencer::toDestination(const snd_seq_addr_t& destination) const {
    return {{static_cast<unsigned char>(client_), static_cast<unsigned char>(privateOutput_)},
            destination};
}

bool AlsaSequencer::linkFrom(const snd_seq_addr_t& source) {
    return connect(fromSource(source));
}

void AlsaSequencer::unlinkFrom(const snd_seq_addr_t& source) {
    disconnect(fromSource(source));
}

bool AlsaSequencer::linkTo(const snd_seq_addr_t& destination) {
    return connect(toDestination(destination));
}

void AlsaSequencer::unlinkTo(const snd_seq_addr_t& destination) {
    disconnect(toDestination(destination));
}

// A failed re-subscribe is ignored and the link stays remembered, so the next wake-up tries it
// again.
void AlsaSequencer::relinkDropped() {
    for (const Link& link : links_) {
        if (!exists(link)) subscribe(link, true);
    }
}

// Only a link the system accepted is remembered, so relinkDropped never retries a refused one.
bool AlsaSequencer::connect(const Link& link) {
    if (!subscribe(link, true)) return false;
    links_.push_back(link);
    return true;
}

// One remembered link is forgotten even if the system already dropped it.
void AlsaSequencer::disconnect(const Link& link) {
    // Links are compared byte for byte, since a Link is two snd_seq_addr_t of two bytes each. Only
    // the first match is erased, and the unsubscribe runs even when nothing matched.
    for (auto entry = links_.begin(); entry != links_.end(); ++entry) {
        if (std::memcmp(&*entry, &link, sizeof link) != 0) continue;
        links_.erase(entry);
        break;
    }
    subscribe(link, false);
}

bool AlsaSequencer::subscribe(const Link& link, bool on) const {
    snd_seq_port_subscribe_t* subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_port_subscribe_set_sender(subscription, &link.sender);
    snd_seq_port_subscribe_set_dest(subscription, &link.destination);
    return (on ? snd_seq_subscribe_port(seq_, subscription)
               : snd_seq_unsubscribe_port(seq_, subscription)) >= 0;
}

// Any error from the query counts as absent, not only a missing subscription, and makes
// relinkDropped subscribe again.
bool AlsaSequencer::exists(const Link& link) const {
    snd_seq_port_subscribe_t* subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_port_subscribe_set_sender(subscription, &link.sender);
    snd_seq_port_subscribe_set_dest(subscription, &link.destination);
    return snd_seq_get_port_subscription(seq_, subscription) >= 0;
}

}  // namespace padchorus

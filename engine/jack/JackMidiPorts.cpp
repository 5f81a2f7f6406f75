#include "JackMidiPorts.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "CycleWatchdog.h"
#include "JackClient.h"

namespace padchorus {

namespace {

constexpr const char* kClientName = "PadChorus";
// JACK allows one name per port of a client, so the two virtual ports differ by direction.
constexpr const char* kVirtualInputName = "in";
constexpr const char* kVirtualOutputName = "out";
constexpr const char* kLinkInputPrefix = "in from ";
constexpr const char* kLinkOutputPrefix = "out to ";
constexpr const char* kMidiThroughName = "Midi Through";
constexpr int kHealthCheckMs = 250;
constexpr int kReconnectEveryChecks = 4;
// A second without a cycle of ours while the server runs is far beyond any xrun.
constexpr jack_nframes_t kStallSeconds = 1;
// Without a server to ask, the lowest real-time priority stays below any of its threads.
constexpr int kLowestRealtimePriority = 1;

// The JACK library prints to standard error on its own, on every failed reconnection too.
void silentJackMessage(const char*) {}

void silenceJack() {
    jack_set_error_function(&silentJackMessage);
    jack_set_info_function(&silentJackMessage);
}

class JackInput : public MidiInputPort {
public:
    JackInput(std::string name, JackClient& client)
        : MidiInputPort(std::move(name)), client_(client) {}
    ~JackInput() override { client_.close(slot_); }

    bool open(const std::string& shortName, const std::string& peer, MidiInputReceiver& receiver) {
        slot_ = client_.openInput(shortName, peer, *this, receiver);
        return slot_ != JackClient::kNoSlot;
    }

private:
    JackClient& client_;
    int slot_ = JackClient::kNoSlot;
};

// The virtual input's port outlives the input: a refresh that makes the input again finds the
// links users made to "PadChorus:in" still there.
class JackVirtualInput : public MidiInputPort {
public:
    JackVirtualInput(std::string name, JackClient& client)
        : MidiInputPort(std::move(name)), client_(client) {}
    ~JackVirtualInput() override { client_.setReceiver(slot_, nullptr, nullptr); }

    // Opens the port at the first creation, takes over the held one after that.
    bool attach(int& heldSlot, MidiInputReceiver& receiver) {
        if (heldSlot == JackClient::kNoSlot) {
            heldSlot = client_.openInput(kVirtualInputName, {}, *this, receiver);
        } else {
            client_.setReceiver(heldSlot, this, &receiver);
        }
        slot_ = heldSlot;
        return slot_ != JackClient::kNoSlot;
    }

private:
    JackClient& client_;
    int slot_ = JackClient::kNoSlot;
};

class JackOutput : public MidiOutputPort {
public:
    explicit JackOutput(JackClient& client) : client_(client) {}
    ~JackOutput() override { client_.close(slot_); }

    bool open(const std::string& shortName, const std::string& peer) {
        slot_ = client_.openOutput(shortName, peer);
        return slot_ != JackClient::kNoSlot;
    }

    void send(const uint8_t* bytes, size_t size) override { client_.send(slot_, bytes, size); }

private:
    JackClient& client_;
    int slot_ = JackClient::kNoSlot;
};

// A bridged "Midi Through" is flagged physical too, but it echoes what it gets: opened by
// itself it would close a loop.
bool isHardware(const JackClient::ListedPort& port) {
    return port.physical && port.name.find(kMidiThroughName) == std::string::npos;
}

std::vector<MidiPortInfo> asPortInfos(const std::vector<JackClient::ListedPort>& listed) {
    std::vector<MidiPortInfo> ports;
    for (const JackClient::ListedPort& port : listed) {
        ports.push_back({port.name, port.name, isHardware(port)});
    }
    return ports;
}

class JackMidiPortSystem : public MidiPortSystem {
public:
    JackMidiPortSystem() : client_(kClientName) {
        silenceJack();
        client_.setOnGraphChange([this] { requestGraphCheck(); });
        client_.connect();
        if (QCoreApplication::instance() == nullptr) return;
        QObject::connect(&healthTimer_, &QTimer::timeout, &context_, [this] { checkServer(); });
        healthTimer_.start(kHealthCheckMs);
    }

    // The client closes first, so no JACK thread posts to the context once it is gone.
    ~JackMidiPortSystem() override { healthTimer_.stop(); }

    bool connected() const { return client_.connected(); }

    const char* apiName() const override { return "jack"; }
    std::vector<MidiPortInfo> listInputs() override { return asPortInfos(client_.listPorts(true)); }
    std::vector<MidiPortInfo> listOutputs() override {
        return asPortInfos(client_.listPorts(false));
    }

    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo& port,
                                             MidiInputReceiver& receiver) override {
        auto input = std::make_unique<JackInput>(port.name, client_);
        if (!input->open(kLinkInputPrefix + port.identifier, port.identifier, receiver))
            return nullptr;
        return input;
    }

    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo& port) override {
        auto output = std::make_unique<JackOutput>(client_);
        if (!output->open(kLinkOutputPrefix + port.identifier, port.identifier)) return nullptr;
        return output;
    }

    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver& receiver) override {
        auto input = std::make_unique<JackVirtualInput>(name, client_);
        if (!input->attach(virtualInputSlot_, receiver)) return nullptr;
        return input;
    }

    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        auto output = std::make_unique<JackOutput>(client_);
        if (!output->open(kVirtualOutputName, {})) return nullptr;
        return output;
    }

    bool watchPortChanges(std::function<void()> handler) override {
        onChange_ = std::move(handler);
        lastSnapshot_ = foreignPorts();
        return true;
    }

    uint64_t droppedOutputMessages() const override { return client_.droppedSends(); }

    int timerRealtimePriority() const override {
        if (!client_.connected()) return kLowestRealtimePriority;
        const int priority = client_.processPriority();
        return priority < 0 ? 0 : std::max(kLowestRealtimePriority, priority - 1);
    }

private:
    // JACK's notification thread: one check is posted however many ports change at once.
    void requestGraphCheck() {
        if (checkPending_.exchange(true)) return;
        QMetaObject::invokeMethod(
            &context_, [this] { checkGraph(); }, Qt::QueuedConnection);
    }

    void checkGraph() {
        checkPending_ = false;
        std::vector<std::string> current = foreignPorts();
        if (current == lastSnapshot_) return;
        lastSnapshot_ = std::move(current);
        if (onChange_) onChange_();
    }

    // Ports of our own client are not changes of the system's port set.
    std::vector<std::string> foreignPorts() const {
        std::vector<std::string> ports;
        for (bool readable : {true, false}) {
            for (const JackClient::ListedPort& port : client_.listPorts(readable)) {
                if (!client_.isOwnPort(port.name))
                    ports.push_back((readable ? "in " : "out ") + port.name);
            }
        }
        return ports;
    }

    void checkServer() {
        if (client_.connected() && client_.lost()) {
            client_.disconnect();
            std::fprintf(stderr,
                         "PadChorus: the JACK server stopped; running without MIDI ports "
                         "until it is back.\n");
            checkGraph();
        }
        if (client_.connected()) {
            reopenIfStalled();
            return;
        }
        if (++checksSinceAttempt_ < kReconnectEveryChecks) return;
        checksSinceAttempt_ = 0;
        if (!client_.connect()) return;
        watchdog_.reset();
        std::fprintf(stderr, "PadChorus: connected to the JACK server.\n");
        checkGraph();
    }

    void reopenIfStalled() {
        const jack_nframes_t stallFrames = client_.sampleRate() * kStallSeconds;
        if (stallFrames == 0 ||
            !watchdog_.stalled(client_.cyclesRun(), client_.serverCycleFrame(), stallFrames))
            return;
        std::fprintf(stderr,
                     "PadChorus: the JACK server stopped running this program; opening its "
                     "client again.\n");
        client_.reopen();
        watchdog_.reset();
        checkGraph();
    }

    QObject context_;
    QTimer healthTimer_;
    JackClient client_;
    // The virtual input's port, held from its first creation until the client closes.
    int virtualInputSlot_ = JackClient::kNoSlot;
    CycleWatchdog watchdog_;
    std::atomic<bool> checkPending_{false};
    std::function<void()> onChange_;
    std::vector<std::string> lastSnapshot_;
    int checksSinceAttempt_ = 0;
};

}  // namespace

std::unique_ptr<MidiPortSystem> createJackMidiPorts() {
    return std::make_unique<JackMidiPortSystem>();
}

std::unique_ptr<MidiPortSystem> createJackMidiPortsIfServerRuns() {
    auto ports = std::make_unique<JackMidiPortSystem>();
    if (!ports->connected()) return nullptr;
    return ports;
}

}  // namespace padchorus

/*
 * Implements the MidiPortSystem interface on one ALSA sequencer client. An AlsaSequencer owns the
 * client and remembers its links, an AlsaInputRouter reads events on its own thread and hands each
 * to the receiver of an attached slot, and AlsaOutput sends. A device input takes a router slot
 * first and is linked to its source afterwards, while a virtual input only takes the public slot.
 * Changes come back through the router's wake descriptor, which a QSocketNotifier watches on the
 * message thread.
 */
#include "AlsaMidiPorts.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>
#include <cstdio>

#include "AlsaInputRouter.h"
#include "AlsaOutput.h"
#include "AlsaSequencer.h"

namespace padchorus {

namespace {

// Accepts exactly two numbers with nothing after them. The trailing %c makes sscanf return 3 when
// any character follows, so "20:0" passes while "20:0x" or "20" fails. Each number must fit the
// byte that snd_seq_addr_t keeps it in.
bool parseAddress(const std::string& identifier, snd_seq_addr_t& address) {
    unsigned client = 0;
    unsigned port = 0;
    char rest = 0;
    if (std::sscanf(identifier.c_str(), "%u:%u%c", &client, &port, &rest) != 2) return false;
    if (client > 255 || port > 255) return false;
    address.client = static_cast<unsigned char>(client);
    address.port = static_cast<unsigned char>(port);
    return true;
}

// An input ends by giving back its slot; a linked source is also unlinked.
class AlsaInput : public MidiInputPort {
public:
    AlsaInput(std::string name, AlsaInputRouter& router, snd_seq_addr_t source)
        : MidiInputPort(std::move(name)), router_(router), source_(source) {}

    // The slot is given back before the unlink, so once detach returns no event still arriving
    // reaches this input's receiver. An input whose link failed holds a slot but no
    // linkedThrough_, so only the slot is given back.
    ~AlsaInput() override {
        if (slot_ >= 0) router_.detach(slot_);
        if (linkedThrough_ != nullptr) linkedThrough_->unlinkFrom(source_);
    }

    void setSlot(int slot) { slot_ = slot; }
    void setLinkedThrough(AlsaSequencer& sequencer) { linkedThrough_ = &sequencer; }

private:
    AlsaInputRouter& router_;
    snd_seq_addr_t source_;
    AlsaSequencer* linkedThrough_ = nullptr;
    int slot_ = -1;
};

// The input thread runs just below the engine's timer: a message it hands over never waits
// for the timer (the engine queues it when the timer holds the lock), while the timer's
// 1 ms steps are not delayed by a flood of input.
constexpr int kTimerPriority = 60;
constexpr int kInputPriority = kTimerPriority - 1;

class AlsaMidiPorts : public MidiPortSystem {
public:
    // sequencer_ is declared before router_, so it is built first and the router gets a live
    // handle. Destruction runs the other way, so the router goes before the sequencer closes that
    // handle.
    explicit AlsaMidiPorts(std::unique_ptr<AlsaSequencer> sequencer)
        : sequencer_(std::move(sequencer)),
          router_(sequencer_->handle(), sequencer_->client(), sequencer_->publicPort(),
                  sequencer_->privateInput(), sequencer_->privateOutput(), kInputPriority) {}

    bool start() { return router_.start(); }

    const char* apiName() const override { return "alsa"; }
    int timerRealtimePriority() const override { return kTimerPriority; }

    std::vector<MidiPortInfo> listInputs() override { return named(true); }
    std::vector<MidiPortInfo> listOutputs() override { return named(false); }

    // Each early nullptr destroys input, and its destructor gives back any slot it already holds.
    // A source that refuses the link therefore leaves no slot taken and nothing in the sequencer's
    // remembered links.
    std::unique_ptr<MidiInputPort> openInput(const MidiPortInfo& port,
                                             MidiInputReceiver& receiver) override {
        snd_seq_addr_t source{};
        if (!parseAddress(port.identifier, source)) return nullptr;
        auto input = std::make_unique<AlsaInput>(port.name, router_, source);
        const int slot = router_.attachSource(source, *input, receiver);
        if (slot < 0) return nullptr;
        input->setSlot(slot);
        if (!sequencer_->linkFrom(source)) return nullptr;
        input->setLinkedThrough(*sequencer_);
        return input;
    }

    std::unique_ptr<MidiOutputPort> openOutput(const MidiPortInfo& port) override {
        snd_seq_addr_t destination{};
        if (!parseAddress(port.identifier, destination)) return nullptr;
        return AlsaOutput::toDestination(*sequencer_, destination);
    }

    std::unique_ptr<MidiInputPort> createVirtualInput(const std::string& name,
                                                      MidiInputReceiver& receiver) override {
        auto input = std::make_unique<AlsaInput>(name, router_, snd_seq_addr_t{});
        const int slot = router_.attachPublic(*input, receiver);
        if (slot < 0) return nullptr;
        input->setSlot(slot);
        return input;
    }

    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        return AlsaOutput::toSubscribers(*sequencer_);
    }

    // Needs a QCoreApplication to deliver the notifier's events. The notifier is the connection's
    // context object and dies with this object, before router_, so the lambda never runs on a
    // destroyed object or a closed descriptor.
    bool watchPortChanges(std::function<void()> handler) override {
        if (QCoreApplication::instance() == nullptr) return false;
        onChange_ = std::move(handler);
        notifier_ = std::make_unique<QSocketNotifier>(router_.wakeFd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { handleWakeUp(); });
        return true;
    }

private:
    std::vector<MidiPortInfo> named(bool inputs) const {
        return nameAlsaPorts(sequencer_->listPorts(inputs), &AlsaSequencer::cardId);
    }

    // Dropped links are restored on port changes too, because a device back at its old address
    // shows up as a port change. This happens before onChange_ runs, so the handler sees the links
    // in place; a change to links alone does not call onChange_.
    void handleWakeUp() {
        const AlsaInputRouter::WakeUp wakeUp = router_.takeWakeUp();
        reportFirstOverrun();
        if (wakeUp.linksChanged || wakeUp.portsChanged) sequencer_->relinkDropped();
        if (wakeUp.portsChanged && onChange_) onChange_();
    }

    // Warns once for the program's life. The counter is only read here, so later overruns add to
    // it without another warning.
    void reportFirstOverrun() {
        if (overrunReported_ || router_.overruns() == 0) return;
        overrunReported_ = true;
        qWarning(
            "MIDI input overrun: events arrived faster than they were handled and were "
            "dropped; the notes they had started were ended");
    }

    std::unique_ptr<AlsaSequencer> sequencer_;
    AlsaInputRouter router_;
    std::function<void()> onChange_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool overrunReported_ = false;
};

}  // namespace

// When start fails, the ports object is destroyed here, and with it the sequencer client.
std::unique_ptr<MidiPortSystem> createAlsaMidiPorts() {
    std::unique_ptr<AlsaSequencer> sequencer = AlsaSequencer::open();
    if (!sequencer) return nullptr;
    auto ports = std::make_unique<AlsaMidiPorts>(std::move(sequencer));
    if (!ports->start()) return nullptr;
    return ports;
}

}  // namespace padchorus

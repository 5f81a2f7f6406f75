#pragma once

#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BoundedQueue.h"
#include "DeviceListWatcher.h"
#include "EngineLock.h"
#include "EngineTimer.h"
#include "MidiLossCounts.h"
#include "MidiPorts.h"
#include "PortSender.h"
#include "ReportQueue.h"
#include "config/ConfigTarget.h"
#include "engine/core/EngineState.h"
#include "engine/core/IncomingMessage.h"

namespace padchorus {

// The running MIDI system: the configuration, the engine core and its state, the output
// interface, every open port and the one engine lock under which all of them are used.
//
// Threads: operations are called on the message thread unless a comment says otherwise;
// handleIncomingMidiMessage and tryHandleIncomingMidiMessage run on MIDI input threads, and
// the engine's timer steps the core on its own thread. Reports to the listener (learn, trace,
// pad activity, device changes, load errors) travel as plain records to the message thread and
// the callbacks run there, outside the lock.
//
// The configuration file is read at start; changes, saves and presets are the configuration
// session's (config/ConfigSession.h), which hands each new configuration to the engine.
class MidiEngine : public MidiInputReceiver, public ConfigTarget {
public:
    using DeviceChangeCallback = std::function<void()>;
    using MidiLearnCallback = std::function<void(int note)>;
    using MidiTraceCallback = std::function<void(const std::string& type, int channel, int number,
                                                 int value, const std::string& deviceAndTime)>;
    using PadActivityCallback = std::function<void(int controllerIndex, int padIndex)>;
    using ConfigLoadErrorCallback = std::function<void()>;
    using TraceRecordsDroppedCallback = std::function<void(int count)>;
    using MidiMessagesLostCallback = std::function<void(const MidiLossCounts& counts)>;

    // Opens nothing until start(); the port system decides which MIDI backend is used. Without
    // a timer the engine steps itself with a HighResolutionTimer.
    explicit MidiEngine(std::unique_ptr<MidiPortSystem> ports,
                        std::unique_ptr<EngineTimer> timer = nullptr);
    ~MidiEngine() override;
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    void start();
    // Every input closed, then the timer stopped and all notes off, then every output. Safe
    // to call twice.
    void stop();

    // The callbacks run on the message thread. An empty callback means the report is not made.
    void setOnDeviceChange(DeviceChangeCallback callback);
    void setOnMidiLearn(MidiLearnCallback callback);
    void setOnMidiTrace(MidiTraceCallback callback);
    void setOnPadActivity(PadActivityCallback callback);
    // Posted when the configuration file exists but cannot be read at start.
    void setOnConfigLoadError(ConfigLoadErrorCallback callback);
    // Called after trace records were lost because the message thread fell behind a flood.
    void setOnTraceRecordsDropped(TraceRecordsDroppedCallback callback);
    // Called with the totals once a second at most, while they grow.
    void setOnMidiMessagesLost(MidiMessagesLostCallback callback);
    // Any thread: the messages lost so far.
    MidiLossCounts lostMessages();

    void applyConfiguration();
    void panic();
    void testPad(int controllerIndex, int padIndex);
    void startMidiLearn(int controllerIndex, int padIndex);
    void cancelMidiLearn();
    void setMidiTraceEnabled(bool enabled);

    // Ports. A refresh recreates the virtual input after a short pause that it waits out on
    // the event loop, so the message thread keeps running meanwhile.
    void refreshMidiDevices();
    std::string getDeviceListJson();
    const char* midiApiName() const { return ports_->apiName(); }

    // The configuration in use, for the message thread.
    const Config& configuration() const override { return state_.config; }
    // Swapped in under the lock, the engine rebuilt and only what the change alters silenced;
    // then the ports the new settings name open and the ones none names any more close.
    void changeConfiguration(const Config& next) override;

    // With early wake-up (the default) a message that reaches the core makes the timer tick
    // at once, so queued pad notes go out without waiting for the next 1 ms deadline.
    void setEarlyWakeUpEnabled(bool enabled) { earlyWakeUp_ = enabled; }

    // MIDI input threads. Waits for the engine lock.
    void handleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                   size_t size) override;
    // MIDI input threads, which must never wait (a JACK process callback, the ALSA input
    // thread). Handles the message at once when the engine lock is free, and sends what that
    // made due from this thread; otherwise queues it for the next timer step. False only when
    // that queue is full and the message was dropped.
    bool tryHandleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                      size_t size);
    // The port layer's name for the same: both backends hand their input over here.
    void handleIncomingMidiMessageWithoutWaiting(const MidiInputPort& source, const uint8_t* bytes,
                                                 size_t size) override {
        tryHandleIncomingMidiMessage(source, bytes, size);
    }

    // Any thread: runs fn on the engine state inside the lock (tests and tools).
    template <typename Fn>
    auto withLockedState(Fn fn) {
        std::lock_guard<EngineLock> guard(lock_);
        return fn(state_, output_);
    }

private:
    struct OpenOutput {
        std::string name;
        std::unique_ptr<MidiOutputPort> port;
    };
    // Both keyed by port identifier.
    using InputMap = std::map<std::string, std::unique_ptr<MidiInputPort>>;
    using OutputMap = std::map<std::string, OpenOutput>;

    // A message that arrived while the lock was taken, kept until the next step.
    struct DeferredMessage {
        IncomingMessage message;
        char port[Report::kPortNameSize] = {};
    };
    static constexpr size_t kDeferredCapacity = 512;

    // Steps the engine for the timer; the step is not part of the engine's own interface.
    class Ticker : public TimerClient {
    public:
        explicit Ticker(MidiEngine& engine) : engine_(engine) {}
        void timerTick() override;
        bool tryTimerTick() override;
        bool mayIdle() override;

    private:
        MidiEngine& engine_;
    };

    // Posts the core's pad hits while pad activity is wanted.
    class PadReporter : public PadActivityObserver {
    public:
        explicit PadReporter(MidiEngine& engine) : engine_(engine) {}
        void padHit(int controllerIndex, int padIndex) override;

    private:
        MidiEngine& engine_;
    };

    // Ports (MidiEnginePorts.cpp).
    void createVirtualPorts();
    void createVirtualInput();
    void rescanDevices();
    bool wantsInput(const MidiPortInfo& port) const;
    bool wantsOutput(const MidiPortInfo& port) const;
    void closeUnwantedInputs(const std::vector<MidiPortInfo>& listed);
    void openNewInputs(const std::vector<MidiPortInfo>& listed);
    std::vector<OpenOutput> takeUnwantedOutputs(const std::vector<MidiPortInfo>& listed);
    void openNewOutputs(const std::vector<MidiPortInfo>& listed);
    PortSender::OutputMap buildOutputNameMap() const;
    void handleDeviceChange();
    void finishRefresh();
    void closeInputs();
    void closeOutputs();

    // Incoming messages (MidiEngineInput.cpp); the ones below run inside the lock.
    void handleLocked(const IncomingMessage& message, const char* portName);
    void drainDeferredMessages();
    void processMidiLearn(const IncomingMessage& message, const char* device);
    void traceMessage(const IncomingMessage& message, const char* portName);
    void tick();
    void wakeTimerFor(const IncomingMessage& message);
    bool idleTimerHasWorkForLater() const;

    // Reports (MidiEngineReports.cpp): delivery on the message thread.
    void deliverReport(const Report& report);
    void deliverTrace(const Report& report);
    void postSimpleReport(Report::Kind kind);
    void checkLostMessages();

    // Configuration (MidiEngineConfig.cpp), message thread.
    void loadConfigAtStart();

    DeviceChangeCallback onDeviceChange_;
    MidiLearnCallback onMidiLearn_;
    MidiTraceCallback onMidiTrace_;
    PadActivityCallback onPadActivity_;
    ConfigLoadErrorCallback onConfigLoadError_;
    TraceRecordsDroppedCallback onTraceRecordsDropped_;
    MidiMessagesLostCallback onMidiMessagesLost_;

    EngineState state_;
    PortSender output_;
    std::unique_ptr<MidiPortSystem> ports_;
    std::unique_ptr<MidiOutputPort> virtualOutput_;
    std::unique_ptr<MidiInputPort> virtualInput_;
    InputMap openInputs_;
    OutputMap openOutputs_;
    DeviceListWatcher deviceListConnection_;
    EngineLock lock_;
    ReportQueue reports_;
    BoundedQueue<DeferredMessage, kDeferredCapacity> deferred_;
    std::atomic<uint64_t> droppedDeferred_{0};
    Ticker ticker_{*this};
    PadReporter padReporter_{*this};
    std::unique_ptr<EngineTimer> timer_;
    QTimer refreshTimer_;
    QTimer lossTimer_;
    MidiLossCounts lossesReported_;  // message thread

    // Guarded by the lock: which reports are wanted and the learn and trace state.
    bool learnWanted_ = false;
    bool traceWanted_ = false;
    bool padActivityWanted_ = false;
    int learnControllerIndex_ = -2;
    int learnPadIndex_ = -1;
    bool traceEnabled_ = false;
    uint32_t traceStartMs_ = 0;

    bool running_ = false;
    std::atomic<bool> earlyWakeUp_{true};
    // Written by the timer's ticks: the last tick left nothing to time, so the timer may sleep
    // until the next message wakes it. Only with early wake-up, which is what ends that sleep.
    std::atomic<bool> idleAfterTick_{false};
};

}  // namespace padchorus

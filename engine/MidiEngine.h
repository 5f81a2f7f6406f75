#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "DeferredInputQueue.h"
#include "DeviceListWatcher.h"
#include "HighResolutionTimer.h"
#include "IncomingMessage.h"
#include "MidiPorts.h"
#include "ReportQueue.h"
#include "RtMidiInterface.h"
#include "engine/core/EngineState.h"

namespace padchorus {

// The running MIDI system: the configuration, the engine core and its state, the output
// interface, every open port and the one engine lock under which all of them are used.
//
// Threads: operations are called on the message thread unless a comment says otherwise;
// handleIncomingMidiMessage runs on MIDI input threads and hiResTimerCallback on the timer
// thread. Reports to the listener (learn, trace, pad activity, device changes) are posted to
// the message thread with a copy of the callback and run there, outside the lock.
class MidiEngine : public MidiInputReceiver, public HighResolutionTimer {
public:
    using DeviceChangeCallback = std::function<void()>;
    using MidiLearnCallback = std::function<void(int note)>;
    using MidiTraceCallback = std::function<void(const std::string& type, int channel, int number,
                                                 int value, const std::string& deviceAndTime)>;
    using PadActivityCallback = std::function<void(int controllerIndex, int padIndex)>;
    using ConfigLoadErrorCallback = std::function<void()>;

    // Opens nothing until start(); the port system decides which MIDI backend is used.
    explicit MidiEngine(std::unique_ptr<MidiPortSystem> ports);
    ~MidiEngine() override;
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    void start();
    // All notes off, then every input closed, then every output. Safe to call twice.
    void stop();

    // Installing or clearing a callback takes the lock, so a MIDI thread never copies one
    // while it is being replaced. An empty callback means the report is not made.
    void setOnDeviceChange(DeviceChangeCallback callback);
    void setOnMidiLearn(MidiLearnCallback callback);
    void setOnMidiTrace(MidiTraceCallback callback);
    void setOnPadActivity(PadActivityCallback callback);
    // Posted when the configuration file exists but cannot be read at start.
    void setOnConfigLoadError(ConfigLoadErrorCallback callback);

    void applyConfiguration();
    void panic();
    void testPad(int controllerIndex, int padIndex);
    void startMidiLearn(int controllerIndex, int padIndex);
    void cancelMidiLearn();
    void setMidiTraceEnabled(bool enabled);

    // Ports.
    void refreshMidiDevices();
    std::string getDeviceListJson();
    const char* midiApiName() const { return ports_->apiName(); }

    // Configuration and presets. Each replacement of the configuration silences the engine,
    // rebuilds it and stores the file; failures are reported only by the result.
    void loadConfigAtStart();
    std::string getConfigJson();
    bool setConfigJson(const std::string& text);
    std::string resetConfig();
    void saveConfigFile();
    std::string listPresets();
    bool savePreset(const std::string& name, const std::string& description);
    bool loadPreset(const std::string& name);
    bool deletePreset(const std::string& name);
    bool updatePresetDescription(const std::string& name, const std::string& description);

    // With early wake-up (the default) a message that reaches the core makes the timer tick
    // at once, so queued pad notes go out without waiting for the next 1 ms deadline.
    void setEarlyWakeUpEnabled(bool enabled) { earlyWakeUp_ = enabled; }

    // MIDI input threads.
    void handleIncomingMidiMessage(const MidiInputPort& source, const uint8_t* bytes,
                                   size_t size) override;
    // A real-time input thread that must not wait (the JACK process callback): with the lock
    // free at once, the message is handled and the notes it made due are sent before this
    // returns; otherwise it waits in deferredInput_ for the next holder of the lock.
    void handleIncomingMidiMessageWithoutWaiting(const MidiInputPort& source, const uint8_t* bytes,
                                                 size_t size) override;
    // Timer thread.
    void hiResTimerCallback() override;
    bool mayIdle() override { return idleAfterTick_; }

    // Any thread: runs fn on the engine state inside the lock (tests and tools).
    template <typename Fn>
    auto withLockedState(Fn fn) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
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

    // Ports (MidiEnginePorts.cpp).
    void createVirtualPorts();
    void createVirtualInput();
    void rescanDevices();
    void closeVanishedInputs(const std::vector<MidiPortInfo>& listed);
    void openNewInputs(const std::vector<MidiPortInfo>& listed);
    std::vector<OpenOutput> takeVanishedOutputs(const std::vector<MidiPortInfo>& listed);
    void openNewOutputs(const std::vector<MidiPortInfo>& listed);
    RtMidiInterface::OutputMap buildOutputNameMap() const;
    void handleDeviceChange();
    void closeAllPorts();

    // Incoming messages (MidiEngineInput.cpp); all run inside the lock.
    void handleLocked(const char* sourceName, const IncomingMessage& message, const uint8_t* bytes,
                      size_t size);
    void handleDeferredInput();
    void processMidiLearn(const IncomingMessage& message, const char* device);
    void traceMessage(const IncomingMessage& message, const char* sourceName);
    void reportPadActivity(const IncomingMessage& message, const char* device);
    int findHitPad(const ControllerConfig& controller, uint8_t note) const;

    // Configuration (MidiEngineConfig.cpp); inside the lock.
    void rebuildAfterConfigChange();

    DeviceChangeCallback onDeviceChange_;
    MidiLearnCallback onMidiLearn_;
    MidiTraceCallback onMidiTrace_;
    PadActivityCallback onPadActivity_;
    ConfigLoadErrorCallback onConfigLoadError_;

    EngineState state_;
    RtMidiInterface output_;
    std::unique_ptr<MidiPortSystem> ports_;
    std::unique_ptr<MidiOutputPort> virtualOutput_;
    std::unique_ptr<MidiInputPort> virtualInput_;
    InputMap openInputs_;
    OutputMap openOutputs_;
    DeviceListWatcher deviceListConnection_;
    std::recursive_mutex lock_;
    ReportQueue reports_;
    DeferredInputQueue deferredInput_;

    int learnControllerIndex_ = -2;
    int learnPadIndex_ = -1;
    bool traceEnabled_ = false;
    uint32_t traceStartMs_ = 0;

    bool running_ = false;
    std::atomic<bool> earlyWakeUp_{true};
    // Timer thread only: the last tick left nothing to time, so the timer may sleep until
    // the next message wakes it. Only with early wake-up, which is what ends that sleep.
    bool idleAfterTick_ = false;
};

}  // namespace padchorus

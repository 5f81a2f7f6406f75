#include <string>

#include "MidiEngine.h"

namespace padchorus {

// The callbacks themselves live on the message thread, which installs and calls them; the
// MIDI threads only read, under the lock, whether a report is wanted at all.
void MidiEngine::setOnDeviceChange(DeviceChangeCallback callback) {
    onDeviceChange_ = std::move(callback);
}

void MidiEngine::setOnMidiLearn(MidiLearnCallback callback) {
    const bool wanted = static_cast<bool>(callback);
    onMidiLearn_ = std::move(callback);
    std::lock_guard<EngineLock> guard(lock_);
    learnWanted_ = wanted;
}

void MidiEngine::setOnMidiTrace(MidiTraceCallback callback) {
    const bool wanted = static_cast<bool>(callback);
    onMidiTrace_ = std::move(callback);
    std::lock_guard<EngineLock> guard(lock_);
    traceWanted_ = wanted;
}

void MidiEngine::setOnPadActivity(PadActivityCallback callback) {
    const bool wanted = static_cast<bool>(callback);
    onPadActivity_ = std::move(callback);
    std::lock_guard<EngineLock> guard(lock_);
    padActivityWanted_ = wanted;
}

void MidiEngine::setOnConfigLoadError(ConfigLoadErrorCallback callback) {
    onConfigLoadError_ = std::move(callback);
}

void MidiEngine::setOnTraceRecordsDropped(TraceRecordsDroppedCallback callback) {
    onTraceRecordsDropped_ = std::move(callback);
}

void MidiEngine::setOnMidiMessagesLost(MidiMessagesLostCallback callback) {
    onMidiMessagesLost_ = std::move(callback);
}

MidiLossCounts MidiEngine::lostMessages() {
    MidiLossCounts counts;
    {
        std::lock_guard<EngineLock> guard(lock_);
        counts.noteQueue = state_.core.droppedNotes();
    }
    counts.inputQueue = droppedDeferred_.load(std::memory_order_relaxed);
    counts.output = ports_->droppedOutputMessages();
    return counts;
}

// Polled on the message thread: the real-time paths only count, they never report.
void MidiEngine::checkLostMessages() {
    if (!onMidiMessagesLost_) return;
    const MidiLossCounts counts = lostMessages();
    if (counts == lossesReported_) return;
    lossesReported_ = counts;
    onMidiMessagesLost_(counts);
}

void MidiEngine::postSimpleReport(Report::Kind kind) {
    Report report;
    report.kind = kind;
    reports_.post(report);
}

// A callback cleared after its report was posted is simply not called.
void MidiEngine::deliverReport(const Report& report) {
    switch (report.kind) {
        case Report::Kind::MidiLearn:
            if (onMidiLearn_) onMidiLearn_(report.first);
            break;
        case Report::Kind::MidiTrace:
            deliverTrace(report);
            break;
        case Report::Kind::PadActivity:
            if (onPadActivity_) onPadActivity_(report.first, report.second);
            break;
        case Report::Kind::DeviceChange:
            if (onDeviceChange_) onDeviceChange_();
            break;
        case Report::Kind::ConfigLoadError:
            if (onConfigLoadError_) onConfigLoadError_();
            break;
        case Report::Kind::TraceRecordsDropped:
            if (onTraceRecordsDropped_) onTraceRecordsDropped_(report.first);
            break;
    }
}

// The receiver splits the last argument at its last "|".
void MidiEngine::deliverTrace(const Report& report) {
    if (!onMidiTrace_) return;
    const std::string deviceAndTime =
        std::string(report.port) + "|" + std::to_string(report.elapsedMs);
    onMidiTrace_(report.traceType, report.channel, report.first, report.second, deviceAndTime);
}

}  // namespace padchorus

#include "ReportFanout.h"

#include <algorithm>
#include <vector>

#include "engine/MidiEngine.h"

namespace padchorus {

ReportFanout::ReportFanout(MidiEngine& engine) : engine_(engine) {
    flushTimer_.setSingleShot(true);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { flush(); });
    engine_.setOnDeviceChange([this] { gather(deviceChangeEvent()); });
    engine_.setOnMidiLearn([this](int note) { gather(midiLearnEvent(note)); });
    engine_.setOnMidiTrace([this](const std::string& type, int channel, int number, int value,
                                  const std::string& deviceAndTime) {
        gather(midiTraceEvent(type, channel, number, value, deviceAndTime));
    });
    engine_.setOnPadActivity([this](int controllerIndex, int padIndex) {
        gather(padActivityEvent(controllerIndex, padIndex));
    });
    engine_.setOnMidiMessagesLost(
        [this](const MidiLossCounts& counts) { gather(midiLostEvent(counts)); });
}

ReportFanout::~ReportFanout() {
    engine_.setOnDeviceChange(nullptr);
    engine_.setOnMidiLearn(nullptr);
    engine_.setOnMidiTrace(nullptr);
    engine_.setOnPadActivity(nullptr);
    engine_.setOnMidiMessagesLost(nullptr);
}

int ReportFanout::addListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void ReportFanout::removeListener(int id) {
    listeners_.erase(id);
}

// The wait is what is left of the frame (or of the trace's gap) since the last delivery: none
// after a quiet spell, so a single pad hit flashes at once. A report that must not wait as long
// as the gathered ones brings the delivery forward.
void ReportFanout::gather(PageEvent event) {
    const qint64 gap = isTraceEvent(event) ? kTraceGapMs : kFrameMs;
    gathered_.add(std::move(event));
    const qint64 elapsed = sinceFlush_.isValid() ? sinceFlush_.elapsed() : gap;
    const int wait = static_cast<int>(std::max<qint64>(0, gap - elapsed));
    if (flushTimer_.isActive() && flushTimer_.remainingTime() <= wait) return;
    flushTimer_.start(wait);
}

void ReportFanout::flush() {
    flushTimer_.stop();
    if (gathered_.empty()) return;
    const PageEventBatch batch = std::move(gathered_);
    gathered_ = PageEventBatch();
    sinceFlush_.start();
    deliver(batch);
}

// A listener may remove itself or another one while it handles the batch (a client that
// is dropped), so the ids are taken first, each is looked up again before its call, and the
// call runs on a copy that its own removal cannot destroy.
void ReportFanout::deliver(const PageEventBatch& batch) {
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    for (int id : ids) {
        const auto found = listeners_.find(id);
        if (found == listeners_.end()) continue;
        const Listener listener = found->second;
        listener(batch);
    }
}

}  // namespace padchorus

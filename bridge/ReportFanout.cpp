#include "ReportFanout.h"

#include <vector>

#include "engine/MidiEngine.h"

namespace padchorus {

ReportFanout::ReportFanout(MidiEngine& engine) : engine_(engine) {
    engine_.setOnDeviceChange([this] { deliver(deviceChangeEvent()); });
    engine_.setOnMidiLearn([this](int note) { deliver(midiLearnEvent(note)); });
    engine_.setOnMidiTrace([this](const std::string& type, int channel, int number, int value,
                                  const std::string& deviceAndTime) {
        deliver(midiTraceEvent(type, channel, number, value, deviceAndTime));
    });
    engine_.setOnPadActivity([this](int controllerIndex, int padIndex) {
        deliver(padActivityEvent(controllerIndex, padIndex));
    });
    engine_.setOnMidiMessagesLost(
        [this](const MidiLossCounts& counts) { deliver(midiLostEvent(counts)); });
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

// A listener may remove itself or another one while it handles the event (a client that
// is dropped), so the ids are taken first, each is looked up again before its call, and the
// call runs on a copy that its own removal cannot destroy.
void ReportFanout::deliver(const PageEvent& event) {
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    for (int id : ids) {
        const auto found = listeners_.find(id);
        if (found == listeners_.end()) continue;
        const Listener listener = found->second;
        listener(event);
    }
}

}  // namespace padchorus

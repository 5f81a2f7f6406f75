#pragma once

#include <functional>
#include <map>

#include "ReportEvents.h"

namespace padchorus {

class MidiEngine;

// Holds the engine's four report callbacks for as long as it lives and hands every report,
// as its page event, to each listener: the engine has one callback per report, and a
// window and a remote editor may both want them. Message thread only.
class ReportFanout {
public:
    using Listener = std::function<void(const PageEvent& event)>;

    // Installs the callbacks, replacing any the engine had.
    explicit ReportFanout(MidiEngine& engine);
    // Clears the callbacks: no report reaches a listener after this.
    ~ReportFanout();
    ReportFanout(const ReportFanout&) = delete;
    ReportFanout& operator=(const ReportFanout&) = delete;

    // Returns the id that removes the listener again.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void deliver(const PageEvent& event);

    MidiEngine& engine_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace padchorus

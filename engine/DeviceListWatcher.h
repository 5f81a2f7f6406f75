#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MidiPorts.h"

class QTimer;

namespace padchorus {

// Notices when the system's set of MIDI ports changes: told by the port layer where it can
// hear of changes, otherwise by comparing the port lists once a second on the message thread. Ports
// of this program are left out of the comparison, so opening and closing our own links does not
// count as a change.
class DeviceListWatcher {
public:
    // Takes the first snapshot now. Without a running Qt application nothing is watched.
    DeviceListWatcher(MidiPortSystem& ports, std::function<void()> onChange);
    ~DeviceListWatcher();
    DeviceListWatcher(const DeviceListWatcher&) = delete;
    DeviceListWatcher& operator=(const DeviceListWatcher&) = delete;

    // After this returns the handler never runs again.
    void cancel();

private:
    void check();
    std::vector<std::string> snapshot();

    MidiPortSystem& ports_;
    std::function<void()> onChange_;
    std::vector<std::string> lastSnapshot_;
    std::unique_ptr<QTimer> timer_;
    bool cancelled_ = false;
};

}  // namespace padchorus

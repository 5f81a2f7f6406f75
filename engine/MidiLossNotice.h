#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "MidiLossCounts.h"

namespace padchorus {

class MidiEngine;

// Tells a player without a window that MIDI messages were lost: once a minute at most, and
// only when more were lost since the last notice. Message thread.
class MidiLossNotice {
public:
    using Printer = std::function<void(const std::string& line)>;
    static constexpr int kIntervalMs = 60000;

    // Without a printer, the notice goes to standard error.
    explicit MidiLossNotice(MidiEngine& engine, Printer print = nullptr,
                            int intervalMs = kIntervalMs);
    MidiLossNotice(const MidiLossNotice&) = delete;
    MidiLossNotice& operator=(const MidiLossNotice&) = delete;

    // Checks now, as the timer does.
    void check();

    static std::string describe(const MidiLossCounts& counts);

private:
    MidiEngine& engine_;
    Printer print_;
    MidiLossCounts told_;
    QTimer timer_;
};

}  // namespace padchorus

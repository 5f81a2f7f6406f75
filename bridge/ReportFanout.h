#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <map>

#include "PageEventBatch.h"

namespace padchorus {

class MidiEngine;

// Holds the engine's report callbacks for as long as it lives and hands the reports, as
// page events gathered into batches, to each listener: the engine has one callback per
// report, and a window and a remote editor may both want them. A report that comes after a
// quiet spell goes out in the next turn of the message loop; while reports keep coming they
// go out at most once per display frame, so the pages' cost follows the frame rate rather
// than the MIDI rate. Trace records alone wait up to kTraceGapMs, the pages' own pace for
// drawing the trace, and ride along with any other report that goes out sooner: every batch
// costs each page a script run, and at stage rates most batches would carry one record.
// Nothing runs while no report comes. Message thread only.
class ReportFanout {
public:
    using Listener = std::function<void(const PageEventBatch& batch)>;
    static constexpr int kFrameMs = 16;
    static constexpr int kTraceGapMs = 100;

    // Installs the callbacks, replacing any the engine had.
    explicit ReportFanout(MidiEngine& engine);
    // Clears the callbacks: no report reaches a listener after this, reports still gathered
    // included.
    ~ReportFanout();
    ReportFanout(const ReportFanout&) = delete;
    ReportFanout& operator=(const ReportFanout&) = delete;

    // Returns the id that removes the listener again.
    int addListener(Listener listener);
    void removeListener(int id);

    // Hands what has been gathered to the listeners now.
    void flush();

private:
    void gather(PageEvent event);
    void deliver(const PageEventBatch& batch);

    MidiEngine& engine_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    PageEventBatch gathered_;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
};

}  // namespace padchorus

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "BoundedQueue.h"

class QSocketNotifier;

namespace padchorus {

// One report from the engine to the message thread, as a plain fixed-size record so that the
// MIDI and timer threads can post it without allocating.
struct Report {
    enum class Kind : uint8_t {
        MidiLearn,            // first: the note
        MidiTrace,            // traceType, channel, first: number, second: value, port, elapsedMs
        PadActivity,          // first: controller index, second: pad index
        DeviceChange,         //
        ConfigLoadError,      //
        TraceRecordsDropped,  // first: how many trace records were lost since the last report
    };
    static constexpr size_t kPortNameSize = 128;

    Kind kind = Kind::DeviceChange;
    uint8_t channel = 0;
    int first = 0;
    int second = 0;
    const char* traceType = nullptr;  // a string literal
    uint32_t elapsedMs = 0;
    char port[kPortNameSize] = {};  // cut to kPortNameSize - 1 bytes
};

// Carries reports from the MIDI and timer threads to the message thread through preallocated
// lock-free queues. Trace records have a queue of their own, so a flood of them cannot crowd
// out a learn result or a pad flash; a record that finds its queue full is dropped and
// counted. post() never allocates, locks or waits; it wakes the message thread once per
// batch (one eventfd write when the first record of a batch arrives). The message thread
// hands each record to the delivery function, outside any lock.
class ReportQueue {
public:
    using Delivery = std::function<void(const Report&)>;
    static constexpr size_t kTraceCapacity = 1024;
    static constexpr size_t kEventCapacity = 256;

    // Message thread. Without a Qt application there is no message thread to deliver to and
    // every report is dropped.
    explicit ReportQueue(Delivery deliver);
    // Reports still pending are dropped.
    ~ReportQueue();
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    // Any thread, real-time safe.
    void post(const Report& report);

    // Message thread: delivers every report queued so far (the wake-up does this by itself).
    void deliverPending();

    // Any thread: records lost to a full queue since construction.
    uint64_t droppedTraceRecords() const { return droppedTrace_.load(std::memory_order_relaxed); }
    uint64_t droppedEvents() const { return droppedEvents_.load(std::memory_order_relaxed); }

private:
    void wakeMessageThread();
    void reportTraceDrops();

    BoundedQueue<Report, kTraceCapacity> trace_;
    BoundedQueue<Report, kEventCapacity> events_;
    std::atomic<uint64_t> droppedTrace_{0};
    std::atomic<uint64_t> droppedEvents_{0};
    uint64_t droppedTraceReported_ = 0;  // message thread
    std::atomic<bool> wakePending_{false};
    int eventFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    Delivery deliver_;
};

}  // namespace padchorus

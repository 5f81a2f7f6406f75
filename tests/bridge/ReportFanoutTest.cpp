#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Eventually.h"
#include "bridge/ReportFanout.h"

namespace padchorus::test {
namespace {

// The window and the remote editor both listen to one engine: every report must reach each
// of them in the same batch, a listener that leaves in the middle of a delivery must not
// break the others, and once the fanout is gone the engine reports to nobody.
// The fixture's own eventually() does not turn the event loop, which the batches need; the
// one from Eventually.h does.
class ReportFanoutTest : public EngineFixture {
protected:
    void SetUp() override { startEngine(); }

    // The drum kit's snare: controller 1 takes note 38 on channel 10 as its pad 1.
    void hitSnare() {
        sendToVirtualInput({0x99, 38, 100});
        deliverPostedReports();
    }
};

TEST_F(ReportFanoutTest, everyListenerGetsEachReportInTheSameSharedBatch) {
    ReportFanout fanout(*engine_);
    std::vector<const PageEventBatch*> firstSaw;
    std::vector<const PageEventBatch*> secondSaw;
    std::vector<std::string> events;
    fanout.addListener([&](const PageEventBatch& batch) {
        firstSaw.push_back(&batch);
        for (const PageEvent& event : batch.events()) events.push_back(event.payload.dump());
    });
    fanout.addListener([&](const PageEventBatch& batch) { secondSaw.push_back(&batch); });
    engine_->startMidiLearn(-1, 0);
    hitSnare();
    ASSERT_TRUE(test::eventually([&] { return events.size() == 2; }));
    EXPECT_EQ(firstSaw, secondSaw);
    EXPECT_EQ(events,
              (std::vector<std::string>{R"({"controllerId":1,"padIndex":1})", R"({"note":38})"}));
}

// A flood goes out once a frame, not once a report: reports that reach the message thread
// together are one batch, with a drum roll on one pad as one flash; and however slowly the
// machine runs the loop, there are no more batches than frames that passed.
TEST_F(ReportFanoutTest, reportsThatKeepComingGoOutAtMostOncePerFrame) {
    ReportFanout fanout(*engine_);
    std::vector<size_t> batchSizes;
    fanout.addListener(
        [&](const PageEventBatch& batch) { batchSizes.push_back(batch.events().size()); });
    for (int i = 0; i < 20; ++i) sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    fanout.flush();
    EXPECT_EQ(batchSizes, std::vector<size_t>{1});

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i) hitSnare();
    fanout.flush();
    EXPECT_LE(batchSizes.size(), clock.elapsed() / ReportFanout::kFrameMs + 3);
}

// Trace records alone wait for the trace's gap, however many come meanwhile, so a steady
// stream reaches the pages a few times a second; a pad hit takes the waiting ones along in
// its own batch. The first record after a quiet spell goes at once.
TEST_F(ReportFanoutTest, traceRecordsAloneWaitForTheTraceGapAndGoAlongWithAPadHit) {
    ReportFanout fanout(*engine_);
    engine_->setMidiTraceEnabled(true);
    std::vector<std::vector<std::string>> batches;
    fanout.addListener([&](const PageEventBatch& batch) {
        std::vector<std::string> names;
        for (const PageEvent& event : batch.events()) names.push_back(event.name);
        batches.push_back(names);
    });
    const auto sendVolume = [&](uint8_t value) {
        sendToVirtualInput({0xB1, 7, value});
        deliverPostedReports();
    };
    const std::string trace = "padchorus-midi-trace";
    const std::string pad = "padchorus-pad-activity";

    sendVolume(1);
    ASSERT_TRUE(test::eventually([&] { return batches.size() == 1; }));
    QElapsedTimer clock;
    clock.start();
    sendVolume(2);
    sendVolume(3);
    ASSERT_TRUE(test::eventually([&] { return batches.size() == 2; }));
    EXPECT_GE(clock.elapsed(), ReportFanout::kTraceGapMs / 2);
    EXPECT_EQ(batches[1], (std::vector<std::string>{trace, trace}));

    sendVolume(4);
    hitSnare();
    ASSERT_TRUE(test::eventually([&] { return batches.size() == 3; }));
    std::sort(batches[2].begin(), batches[2].end());
    EXPECT_EQ(batches[2], (std::vector<std::string>{trace, trace, pad}));
}

TEST_F(ReportFanoutTest, aListenerThatRemovesItselfOrAnotherDuringDeliveryIsSafe) {
    ReportFanout fanout(*engine_);
    int selfRemoving = 0;
    int removedByOther = 0;
    int steady = 0;
    int selfId = 0;
    int otherId = 0;
    selfId = fanout.addListener([&](const PageEventBatch&) {
        ++selfRemoving;
        fanout.removeListener(selfId);
        fanout.removeListener(otherId);
    });
    otherId = fanout.addListener([&](const PageEventBatch&) { ++removedByOther; });
    fanout.addListener([&](const PageEventBatch&) { ++steady; });
    hitSnare();
    fanout.flush();
    hitSnare();
    fanout.flush();
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(removedByOther, 0);
    EXPECT_EQ(steady, 2);
}

TEST_F(ReportFanoutTest, afterTheFanoutIsGoneNoReportIsMade) {
    int delivered = 0;
    {
        ReportFanout fanout(*engine_);
        fanout.addListener([&](const PageEventBatch&) { ++delivered; });
        hitSnare();
        fanout.flush();
        hitSnare();
    }
    hitSnare();
    EXPECT_FALSE(test::eventually([&] { return delivered > 1; }, 100));
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace padchorus::test

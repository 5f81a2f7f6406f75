#include <gtest/gtest.h>

#include <QElapsedTimer>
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

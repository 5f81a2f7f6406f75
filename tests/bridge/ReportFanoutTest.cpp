#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "bridge/ReportFanout.h"

namespace padchorus::test {
namespace {

// The window and the remote editor both listen to one engine: every report must reach each
// of them, a listener that leaves in the middle of a delivery must not break the others, and
// once the fanout is gone the engine reports to nobody.
class ReportFanoutTest : public EngineFixture {
protected:
    void SetUp() override { startEngine(); }

    // The drum kit's snare: controller 1 takes note 38 on channel 10 as its pad 1.
    void hitSnare() {
        sendToVirtualInput({0x99, 38, 100});
        deliverPostedReports();
    }
};

TEST_F(ReportFanoutTest, everyListenerGetsEachReportAsItsPageEvent) {
    ReportFanout fanout(*engine_);
    std::vector<std::string> first;
    std::vector<std::string> second;
    fanout.addListener([&](const PageEvent& event) { first.push_back(event.payload.dump()); });
    fanout.addListener([&](const PageEvent& event) { second.push_back(event.name); });
    engine_->startMidiLearn(-1, 0);
    hitSnare();
    EXPECT_EQ(first,
              (std::vector<std::string>{R"({"controllerId":1,"padIndex":1})", R"({"note":38})"}));
    EXPECT_EQ(second, (std::vector<std::string>{"padchorus-pad-activity", "padchorus-midi-learn"}));
}

TEST_F(ReportFanoutTest, aListenerThatRemovesItselfOrAnotherDuringDeliveryIsSafe) {
    ReportFanout fanout(*engine_);
    int selfRemoving = 0;
    int removedByOther = 0;
    int steady = 0;
    int selfId = 0;
    int otherId = 0;
    selfId = fanout.addListener([&](const PageEvent&) {
        ++selfRemoving;
        fanout.removeListener(selfId);
        fanout.removeListener(otherId);
    });
    otherId = fanout.addListener([&](const PageEvent&) { ++removedByOther; });
    fanout.addListener([&](const PageEvent&) { ++steady; });
    hitSnare();
    hitSnare();
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(removedByOther, 0);
    EXPECT_EQ(steady, 2);
}

TEST_F(ReportFanoutTest, afterTheFanoutIsGoneNoReportIsMade) {
    int delivered = 0;
    {
        ReportFanout fanout(*engine_);
        fanout.addListener([&](const PageEvent&) { ++delivered; });
        hitSnare();
    }
    hitSnare();
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace padchorus::test

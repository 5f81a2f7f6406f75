#include <QCoreApplication>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/MidiLossNotice.h"

namespace padchorus::test {
namespace {

constexpr int kOverflow = 40;

// Messages that find the engine busy wait in a queue of their own; a flood larger than it is
// dropped, and every dropped message is counted where the player can see it.
class MidiLoss : public EngineFixture {
protected:
    void floodWhileTheEngineIsBusy() {
        FakeMidiPorts::Input* input = ports_->openInputFor(virtualKey());
        ASSERT_NE(input, nullptr);
        engine_->withLockedState([&](EngineState&, PortSender&) {
            std::thread jack([&] {
                const uint8_t hit[] = {0xB9, 7, 100};
                const int messages = 512 + kOverflow;
                for (int i = 0; i < messages; ++i) {
                    engine_->tryHandleIncomingMidiMessage(*input, hit, sizeof hit);
                }
            });
            jack.join();
        });
        timer_->tick();
    }
};

TEST_F(MidiLoss, aFloodThatOverfillsTheInputQueueIsCountedAndReportedToTheListener) {
    startEngine();
    std::vector<MidiLossCounts> reported;
    engine_->setOnMidiMessagesLost(
        [&](const MidiLossCounts& counts) { reported.push_back(counts); });
    floodWhileTheEngineIsBusy();
    EXPECT_EQ(engine_->lostMessages().inputQueue, static_cast<uint64_t>(kOverflow));
    // The counts are looked at once a second on the message thread.
    EXPECT_TRUE(eventually(
        [&] {
            QCoreApplication::processEvents();
            return !reported.empty();
        },
        3000));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().total(), static_cast<uint64_t>(kOverflow));
}

TEST_F(MidiLoss, theHeadlessNoticeSpeaksOnlyWhenMoreWereLostSinceItLastSpoke) {
    startEngine();
    std::vector<std::string> lines;
    MidiLossNotice notice(*engine_, [&](const std::string& line) { lines.push_back(line); });
    notice.check();
    EXPECT_TRUE(lines.empty()) << "nothing lost yet";
    floodWhileTheEngineIsBusy();
    notice.check();
    notice.check();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "PadChorus: 40 MIDI messages lost since start (note queue 0, input queue 40, "
              "output 0): the engine could not keep up with a flood.");
}

}  // namespace
}  // namespace padchorus::test

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"

namespace padchorus::test {
namespace {

// Default configuration: controller 0 "Strumming Keyboard" listens on channel 2, controller
// 1 "Generic eDrums" on channel 10 with pads 36, 38 and 42; both take the virtual input.
class MidiEngineReports : public EngineFixture {
protected:
    void SetUp() override {
        startEngine();
        engine_->setOnMidiLearn([this](int note) { learned_.push_back(note); });
        engine_->setOnPadActivity([this](int controller, int pad) {
            padHits_.push_back({controller, pad});
        });
        engine_->setOnMidiTrace([this](const std::string& type, int channel, int number, int value,
                                       const std::string& deviceAndTime) {
            traces_.push_back({type, channel, number, value, deviceAndTime});
        });
    }

    struct Trace {
        std::string type;
        int channel;
        int number;
        int value;
        std::string deviceAndTime;
    };

    std::vector<int> learned_;
    std::vector<std::pair<int, int>> padHits_;
    std::vector<Trace> traces_;
};

TEST_F(MidiEngineReports, learnForAnyNoteCapturesTheNextNoteOnFromAnyPortOnce) {
    engine_->startMidiLearn(-1, 0);
    sendFromKeys({0x95, 61, 0});
    sendFromKeys({0x95, 62, 90});
    sendToVirtualInput({0x90, 63, 90});
    deliverPostedReports();
    EXPECT_EQ(learned_, std::vector<int>{62});
}

TEST_F(MidiEngineReports, learnForAMissingControllerIsDroppedSilentlyAtTheNextNote) {
    engine_->startMidiLearn(5, 0);
    sendToVirtualInput({0x99, 38, 100});
    engine_->startMidiLearn(-1, 0);
    engine_->cancelMidiLearn();
    sendToVirtualInput({0x99, 40, 100});
    deliverPostedReports();
    EXPECT_TRUE(learned_.empty());
}

TEST_F(MidiEngineReports, learnForAControllerWaitsForItsChannelAndDevice) {
    engine_->startMidiLearn(1, 3);
    sendToVirtualInput({0x90, 50, 100});  // channel 1
    sendFromKeys({0x99, 51, 100});        // right channel, physical port
    sendToVirtualInput({0x99, 52, 100});
    sendToVirtualInput({0x99, 53, 100});
    deliverPostedReports();
    EXPECT_EQ(learned_, std::vector<int>{52});
}

TEST_F(MidiEngineReports, tracesEachKindOfMessageWithPortAndElapsedTime) {
    engine_->setMidiTraceEnabled(true);
    const std::vector<Bytes> messages = {{0x90, 60, 100}, {0x90, 60, 0},  {0x81, 61, 64},
                                         {0xB2, 7, 99},   {0xA3, 62, 33}, {0xD4, 80},
                                         {0xE0, 0, 64},   {0xC0, 5}};
    for (const Bytes& message : messages) sendToVirtualInput(message);
    sendFromKeys({0x90, 64, 1});
    deliverPostedReports();
    ASSERT_EQ(traces_.size(), 7u);
    const std::vector<std::tuple<std::string, int, int, int>> expected = {
        {"Note On", 1, 60, 100},   {"Note Off", 1, 60, 0}, {"Note Off", 2, 61, 0}, {"CC", 3, 7, 99},
        {"Aftertouch", 4, 62, 33}, {"Pressure", 5, 0, 80}, {"Note On", 1, 64, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::make_tuple(traces_[i].type, traces_[i].channel, traces_[i].number,
                                  traces_[i].value),
                  expected[i]);
    }
    const std::string& virtualSource = traces_[0].deviceAndTime;
    EXPECT_EQ(virtualSource.substr(0, virtualSource.rfind('|')), "PadChorus");
    EXPECT_LT(std::stoul(virtualSource.substr(virtualSource.rfind('|') + 1)), 1000u);
    EXPECT_EQ(traces_[6].deviceAndTime.substr(0, 5), "Keys|");
}

TEST_F(MidiEngineReports, tracesNothingWhileTracingIsOff) {
    engine_->setMidiTraceEnabled(true);
    engine_->setMidiTraceEnabled(false);
    sendToVirtualInput({0x90, 60, 100});
    deliverPostedReports();
    EXPECT_TRUE(traces_.empty());
}

TEST_F(MidiEngineReports, reportsNothingOnceTheCallbackIsCleared) {
    engine_->setMidiTraceEnabled(true);
    engine_->setOnMidiTrace(nullptr);
    engine_->setOnPadActivity(nullptr);
    sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_TRUE(traces_.empty());
    EXPECT_TRUE(padHits_.empty());
}

TEST_F(MidiEngineReports, reportsTheHitPadOfEachControllerThatTakesTheNote) {
    editConfig([](Config& config) {
        ControllerConfig* extra =
            addController(config, "Extra", 10, 4, DurationMode::GATE, MappingMode::DRUM_MAP, 0);
        addPad(*extra, "A", 40, PadAction::PLAY_ALL, 0, 0);
        addPad(*extra, "B", 38, PadAction::PLAY_ALL, 0, 0);
        addPad(*extra, "C", 38, PadAction::PLAY_ALL, 0, 0);
    });
    sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

TEST_F(MidiEngineReports, neverReportsPadActivityForACcRouter) {
    editConfig(
        [](Config& config) { config.controllers[1].actionCategory = ActionCategory::CC_ROUTER; });
    sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_TRUE(padHits_.empty());
}

TEST_F(MidiEngineReports, reportsTheFirstMatchingRuleOfANoteToCcConverter) {
    editConfig([](Config& config) {
        ControllerConfig& drums = config.controllers[1];
        drums.actionCategory = ActionCategory::NOTE_CC_CONVERT;
        drums.noteToCCRuleCount = 3;
        drums.noteToCCRules[0].inNote = 36;
        drums.noteToCCRules[1].inNote = 50;
        drums.noteToCCRules[2].inNote = 50;
    });
    sendToVirtualInput({0x99, 50, 100});
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(MidiEngineReports, reportsNoPadActivityForReleasesWrongChannelsOrForeignDevices) {
    sendToVirtualInput({0x99, 38, 0});
    sendToVirtualInput({0x98, 38, 100});
    sendFromKeys({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_TRUE(padHits_.empty());
}

TEST_F(MidiEngineReports, acceptsAnyInputDeviceThatStartsWithTheProductNameForTheVirtualPort) {
    editConfig([](Config& config) { setText(config.controllers[1].inputDevice, "PadChorus 2"); });
    sendToVirtualInput({0x99, 42, 100});
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(MidiEngineReports, matchesAPhysicalPortByItsExactName) {
    editConfig([](Config& config) { setText(config.controllers[1].inputDevice, "Keys"); });
    sendToVirtualInput({0x99, 36, 100});
    sendFromKeys({0x99, 42, 100});
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(MidiEngineReports, neverReportsPadActivityForADisabledController) {
    editConfig([](Config& config) { config.controllers[1].enabled = false; });
    sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_TRUE(padHits_.empty());
}

TEST_F(MidiEngineReports, aPadTestFlashesThePadItPlays) {
    engine_->testPad(1, 2);
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 2}}));
}

// The message thread falls behind a flood of traced messages: the trace loses records and
// says how many, but the learn result and the pad flash that came with the flood arrive.
TEST_F(MidiEngineReports, aTraceFloodReportsItsDropsWhileLearnAndPadActivityStillArrive) {
    int dropped = 0;
    engine_->setOnTraceRecordsDropped([&](int count) { dropped += count; });
    engine_->setMidiTraceEnabled(true);
    const int flood = static_cast<int>(ReportQueue::kTraceCapacity) + 500;
    for (int i = 0; i < flood; ++i) sendToVirtualInput({0xB9, 7, static_cast<uint8_t>(i % 128)});
    engine_->startMidiLearn(-1, 0);
    sendToVirtualInput({0x99, 38, 100});
    deliverPostedReports();
    EXPECT_EQ(learned_, std::vector<int>{38});
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(static_cast<int>(traces_.size()) + dropped, flood + 1);
    EXPECT_GT(dropped, 0);
}

// A message that finds the lock taken waits for the next tick instead of for the lock.
TEST_F(MidiEngineReports, aMessageThatCannotTakeTheLockAtOnceIsHandledByTheNextTick) {
    FakeMidiPorts::Input* input = ports_->openInputFor(virtualKey());
    bool handledAtOnce = false;
    bool accepted = false;
    engine_->withLockedState([&](EngineState&, PortSender&) {
        std::thread jack([&] {
            const uint8_t hit[] = {0x99, 38, 100};
            accepted = engine_->tryHandleIncomingMidiMessage(*input, hit, sizeof hit);
        });
        jack.join();
        deliverPostedReports();
        handledAtOnce = !padHits_.empty();
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(handledAtOnce);
    timer_->tick();
    deliverPostedReports();
    EXPECT_EQ(padHits_, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// A JACK callback handles its input at once and runs the due step itself. The timer, asleep
// while nothing was due, must be woken when that input leaves steps for later (a strum), and
// only then: a woken timer with nothing to do would hold the lock the next input wants.
TEST_F(MidiEngineReports, anInputHandledAtOnceWakesTheSleepingTimerOnlyForWorkLeftForLater) {
    FakeMidiPorts::Input* input = ports_->openInputFor(virtualKey());
    const auto handleAtOnce = [&](std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> message(bytes);
        ASSERT_TRUE(engine_->tryHandleIncomingMidiMessage(*input, message.data(), message.size()));
    };
    for (uint8_t note : {60, 64, 67}) handleAtOnce({0x90, note, 100});
    timer_->tick();
    const int asleep = timer_->wakeUps();

    handleAtOnce({0xBF, 7, 100});
    EXPECT_EQ(timer_->wakeUps(), asleep) << "a controller no transformer takes leaves nothing";
    handleAtOnce({0x99, 36, 100});
    EXPECT_GT(timer_->wakeUps(), asleep) << "a strum's further steps need the timer";

    timer_->tick();
    const int awake = timer_->wakeUps();
    handleAtOnce({0x99, 36, 100});
    EXPECT_EQ(timer_->wakeUps(), awake) << "a timer already stepping is left alone";
}

}  // namespace
}  // namespace padchorus::test

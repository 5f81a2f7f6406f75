#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>

#include "AllocationCounter.h"
#include "ManualTimer.h"
#include "VirtualOnlyPorts.h"
#include "engine/MidiEngine.h"

namespace padchorus::test {
namespace {

class SilentOutput : public MidiOutputPort {
public:
    explicit SilentOutput(std::atomic<long>& sends) : sends_(sends) {}
    void send(const uint8_t*, size_t) override { ++sends_; }

private:
    std::atomic<long>& sends_;
};

// Sends are counted, not stored.
class SilentPorts : public VirtualOnlyPorts {
public:
    const char* apiName() const override { return "silent"; }
    std::unique_ptr<MidiOutputPort> createVirtualOutput(const std::string&) override {
        return std::make_unique<SilentOutput>(sends);
    }
    std::atomic<long> sends{0};
};

TEST(HostNoHeap, inputAndTicksAllocateNothingWithEveryReportInstalledAndWanted) {
    auto* ports = new SilentPorts;
    auto* timer = new ManualTimer;
    MidiEngine engine{std::unique_ptr<MidiPortSystem>(ports), std::unique_ptr<EngineTimer>(timer)};
    engine.start();
    long learned = 0, traced = 0, padFlashes = 0;
    engine.setOnMidiLearn([&](int) { ++learned; });
    engine.setOnMidiTrace([&](const std::string&, int, int, int, const std::string&) { ++traced; });
    engine.setOnPadActivity([&](int, int) { ++padFlashes; });
    engine.setOnDeviceChange([] {});
    engine.setMidiTraceEnabled(true);

    const MidiInputPort own("PadChorus");
    const MidiInputPort keyboard("Some Keyboard With A Rather Long Port Name That Goes On And On");
    const uint8_t chord[][3] = {{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}};
    const uint8_t messages[][3] = {{0x99, 42, 100}, {0xB9, 7, 90},  {0xD9, 40, 0},
                                   {0x89, 42, 0},   {0xA9, 42, 30}, {0x90, 72, 100}};
    for (const auto& message : chord) engine.handleIncomingMidiMessage(own, message, 3);

    for (int round = 0; round < 3000; ++round) {
        engine.startMidiLearn(-1, 0);
        {
            CountedAllocations counted;
            for (const auto& message : messages) {
                const size_t size = (message[0] & 0xF0) == 0xD0 ? 2 : 3;
                engine.handleIncomingMidiMessage(round % 2 ? own : keyboard, message, size);
                timer->tick();
            }
            engine.tryHandleIncomingMidiMessage(own, messages[0], 3);
            timer->tick();
        }
        if (round % 50 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long sends = ports->sends.load();
    engine.stop();

    EXPECT_EQ(countedAllocations(), 0);
    // The run must have taken every path it claims to cover.
    EXPECT_GT(learned, 0);
    EXPECT_GT(traced, 0);
    EXPECT_GT(padFlashes, 0);
    EXPECT_GT(sends, 3000);
}

}  // namespace
}  // namespace padchorus::test

// Reports are delivered by the event loop; no test touches the real home.
int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

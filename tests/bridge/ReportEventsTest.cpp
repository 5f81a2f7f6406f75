#include <gtest/gtest.h>

#include "bridge/ReportEvents.h"

namespace padchorus::test {
namespace {

struct TraceCase {
    const char* deviceAndTime;
    const char* device;
    int time;
};

TEST(ReportEvents, aTraceRecordSplitsPortNameAndTimeAtTheLastBar) {
    const TraceCase cases[] = {
        {"Drums|1520", "Drums", 1520},
        {"a|b port|7", "a|b port", 7},
        {"Mixer | Out|0", "Mixer | Out", 0},
        {"|42", "", 42},
        {"NoTime", "NoTime", 0},
        {"Pads|", "Pads", 0},
        {"Pads|12abc", "Pads", 12},
        {"Pads|99999999999999", "Pads", 2147483647},
    };
    for (const TraceCase& c : cases) {
        const PageEvent event = midiTraceEvent("Note On", 10, 38, 100, c.deviceAndTime);
        EXPECT_EQ(event.name, "padchorus-midi-trace");
        EXPECT_EQ(event.payload.dump(), nlohmann::ordered_json({{"type", "Note On"},
                                                                {"channel", 10},
                                                                {"number", 38},
                                                                {"value", 100},
                                                                {"device", c.device},
                                                                {"time", c.time}})
                                            .dump())
            << c.deviceAndTime;
    }
}

TEST(ReportEvents, learnPadAndDeviceReportsCarryThePageFields) {
    EXPECT_EQ(midiLearnEvent(46).payload.dump(), R"({"note":46})");
    EXPECT_EQ(padActivityEvent(1, 2).name, "padchorus-pad-activity");
    EXPECT_EQ(padActivityEvent(1, 2).payload.dump(), R"({"controllerId":1,"padIndex":2})");
    EXPECT_EQ(deviceChangeEvent().name, "padchorus-device-change");
    EXPECT_EQ(deviceChangeEvent().payload.dump(), "{}");
}

TEST(ReportEvents, lostMessagesAreCountedByWhereTheyWereLostWithTheirTotal) {
    const PageEvent event = midiLostEvent(MidiLossCounts{2, 30, 1});
    EXPECT_EQ(event.name, "padchorus-midi-lost");
    EXPECT_EQ(event.payload.dump(), R"({"noteQueue":2,"inputQueue":30,"output":1,"total":33})");
}

}  // namespace
}  // namespace padchorus::test

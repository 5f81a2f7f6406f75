#include <gtest/gtest.h>

#include "bridge/PageEventBatch.h"

namespace padchorus::test {
namespace {

PageEvent trace(int number) {
    return midiTraceEvent("CC", 1, number, 64, "Pads|5");
}

// What the page's bridge is handed: every event once, in order, as one JSON array.
TEST(PageEventBatch, keepsEveryTraceRecordInOrderAndBuildsItsTextOnce) {
    PageEventBatch batch;
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(batch.text(), "[]");
    for (int number = 1; number <= 3; ++number) batch.add(trace(number));
    batch.add(midiLearnEvent(38));
    const std::string& text = batch.text();
    EXPECT_EQ(text, R"([["padchorus-midi-trace",{"type":"CC","channel":1,"number":1,"value":64,)"
                    R"("device":"Pads","time":5}],)"
                    R"(["padchorus-midi-trace",{"type":"CC","channel":1,"number":2,"value":64,)"
                    R"("device":"Pads","time":5}],)"
                    R"(["padchorus-midi-trace",{"type":"CC","channel":1,"number":3,"value":64,)"
                    R"("device":"Pads","time":5}],)"
                    R"(["padchorus-midi-learn",{"note":38}]])");
    EXPECT_EQ(&batch.text(), &text);
    EXPECT_EQ(batch.textWithoutTrace(), R"([["padchorus-midi-learn",{"note":38}]])");
}

// A drum roll within one frame is one flash per pad, and the pad hit last stays the last.
TEST(PageEventBatch, repeatedHitsOfOnePadAreOneFlashAtTheLatestPlace) {
    PageEventBatch batch;
    batch.add(padActivityEvent(1, 0));
    batch.add(padActivityEvent(1, 2));
    batch.add(padActivityEvent(1, 0));
    batch.add(padActivityEvent(0, 0));
    batch.add(padActivityEvent(1, 0));
    EXPECT_EQ(batch.text(), R"([["padchorus-pad-activity",{"controllerId":1,"padIndex":2}],)"
                            R"(["padchorus-pad-activity",{"controllerId":0,"padIndex":0}],)"
                            R"(["padchorus-pad-activity",{"controllerId":1,"padIndex":0}]])");
}

TEST(PageEventBatch, aRepeatedDeviceChangeIsSentOnceAndLearnResultsAreAllKept) {
    PageEventBatch batch;
    batch.add(deviceChangeEvent());
    batch.add(midiLearnEvent(36));
    batch.add(deviceChangeEvent());
    batch.add(midiLearnEvent(36));
    EXPECT_EQ(batch.textWithoutTrace(),
              R"([["padchorus-device-change",{}],["padchorus-midi-learn",{"note":36}],)"
              R"(["padchorus-midi-learn",{"note":36}]])");
}

TEST(PageEventBatch, anAddedEventReplacesTheTextBuiltBefore) {
    PageEventBatch batch;
    batch.add(trace(1));
    EXPECT_EQ(batch.textWithoutTrace(), "[]");
    batch.add(midiLearnEvent(40));
    EXPECT_EQ(batch.textWithoutTrace(), R"([["padchorus-midi-learn",{"note":40}]])");
}

}  // namespace
}  // namespace padchorus::test

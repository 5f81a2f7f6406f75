#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DeferredInputQueue.h"

namespace padchorus {
namespace {

struct Handled {
    std::string source;
    std::vector<uint8_t> bytes;
};

std::vector<Handled> drainAll(DeferredInputQueue& queue) {
    std::vector<Handled> handled;
    queue.drain([&](const DeferredInputQueue::Entry& entry) {
        handled.push_back({entry.sourceName, {entry.bytes, entry.bytes + entry.size}});
    });
    return handled;
}

TEST(DeferredInputQueue, handsMessagesBackInArrivalOrderWithTheirSource) {
    DeferredInputQueue queue;
    const uint8_t noteOn[] = {0x99, 42, 100};
    const uint8_t noteOff[] = {0x89, 42, 0};
    ASSERT_TRUE(queue.push("Drumkit:out", noteOn, 3));
    ASSERT_TRUE(queue.push("PadChorus", noteOff, 3));
    const std::vector<Handled> handled = drainAll(queue);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].source, "Drumkit:out");
    EXPECT_EQ(handled[0].bytes, std::vector<uint8_t>(noteOn, noteOn + 3));
    EXPECT_EQ(handled[1].source, "PadChorus");
    EXPECT_EQ(handled[1].bytes, std::vector<uint8_t>(noteOff, noteOff + 3));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(drainAll(queue).empty());
}

TEST(DeferredInputQueue, refusesWhatItCannotHoldAndKeepsWorkingAfterwards) {
    DeferredInputQueue queue;
    const uint8_t note[] = {0x90, 60, 1};
    const std::vector<uint8_t> sysex(DeferredInputQueue::kMaxMessageSize + 1, 0xF0);
    EXPECT_FALSE(queue.push("Keys", sysex.data(), sysex.size()));
    EXPECT_FALSE(queue.push("Keys", note, 0));
    for (size_t index = 0; index < DeferredInputQueue::kCapacity; ++index) {
        ASSERT_TRUE(queue.push("Keys", note, 3)) << index;
    }
    EXPECT_FALSE(queue.push("Keys", note, 3));
    EXPECT_EQ(drainAll(queue).size(), DeferredInputQueue::kCapacity);
    EXPECT_TRUE(queue.push("Keys", note, 3));
    EXPECT_EQ(drainAll(queue).size(), 1u);
}

TEST(DeferredInputQueue, cutsAnOverlongSourceNameInsteadOfOverrunning) {
    DeferredInputQueue queue;
    const std::string longName(DeferredInputQueue::kMaxSourceName + 50, 'x');
    const uint8_t note[] = {0x90, 60, 1};
    ASSERT_TRUE(queue.push(longName.c_str(), note, 3));
    const std::vector<Handled> handled = drainAll(queue);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].source, longName.substr(0, DeferredInputQueue::kMaxSourceName - 1));
}

}  // namespace
}  // namespace padchorus

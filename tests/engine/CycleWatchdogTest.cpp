#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/jack/CycleWatchdog.h"

namespace padchorus::test {
namespace {

constexpr uint32_t kSecond = 48000;

struct Check {
    uint64_t ourCycles;
    uint32_t serverFrame;
    bool stalled;
};

struct Case {
    const char* name;
    std::vector<Check> checks;
};

// Each case feeds the watchdog one check after another, as the quarter-second health check
// does, and expects its answer at every step.
TEST(CycleWatchdog, callsItAStallOnlyWhenTheServerRunsAFullSecondWithoutUs) {
    const std::vector<Case> cases = {
        {"our cycles keep coming",
         {{1, 0, false},
          {13, 12000, false},
          {25, 24000, false},
          {37, 36000, false},
          {49, 48000, false},
          {61, 60000, false}}},
        {"never run from the start",
         {{0, 1000, false}, {0, 25000, false}, {0, 48999, false}, {0, 49000, true}}},
        {"stops after running",
         {{5, 0, false}, {9, 12000, false}, {9, 59999, false}, {9, 60000, true}}},
        {"the server stops too",
         {{5, 0, false}, {9, 12000, false}, {9, 12000, false}, {9, 12000, false}}},
        {"one cycle of ours restarts the count",
         {{5, 0, false},
          {5, 40000, false},
          {6, 44000, false},
          {6, 90000, false},
          {6, 92000, true}}},
        {"the frame time wraps",
         {{5, 0xFFFFF000u, false}, {5, 0x00001000u, false}, {5, 0xFFFFF000u + kSecond, true}}},
    };
    for (const Case& c : cases) {
        CycleWatchdog watchdog;
        for (size_t step = 0; step < c.checks.size(); ++step) {
            const Check& check = c.checks[step];
            EXPECT_EQ(watchdog.stalled(check.ourCycles, check.serverFrame, kSecond), check.stalled)
                << c.name << ", check " << step;
        }
    }
}

TEST(CycleWatchdog, aResetWatchesANewClientAfresh) {
    CycleWatchdog watchdog;
    EXPECT_FALSE(watchdog.stalled(3, 0, kSecond));
    EXPECT_TRUE(watchdog.stalled(3, kSecond, kSecond));
    watchdog.reset();
    EXPECT_FALSE(watchdog.stalled(3, kSecond + 100, kSecond));
    EXPECT_FALSE(watchdog.stalled(3, 2 * kSecond, kSecond));
    EXPECT_TRUE(watchdog.stalled(3, 2 * kSecond + 100, kSecond));
}

}  // namespace
}  // namespace padchorus::test

#include "CoreFixture.h"

namespace padchorus::test {
namespace {

class NoteRouting : public CoreTest {};

TEST_F(NoteRouting, DrumConnectionIsSentOnTheNextTickAndStoppedByTheRelease) {
    ControllerConfig& drums = addDrumController(10, 3);
    drums.connections[0] = Connection{36, 40, 0};
    drums.connectionCount = 1;
    apply();

    noteOn(10, 36, 90);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{on(40, 90, 3, 1000)}));
    runFor(5);
    noteOff(10, 36);
    tick();
    EXPECT_EQ(take(), (std::vector<Sent>{off(40, 3, 1005)}));
}
}  // namespace
}  // namespace padchorus::test

#include <gtest/gtest.h>

#include "ui/window/ConfigWindow.h"

namespace padchorus::test {
namespace {

struct ClampCase {
    const char* what;
    QRect proposed;
    QVector<QRect> userAreas;
    QRect expected;
};

TEST(ScreenConstrainer, theTitleBarNeverGoesAboveTheUsableTopOfItsScreen) {
    const QRect laptop(0, 30, 1920, 1050);     // a 30-pixel top panel
    const QRect monitor(1920, 0, 2560, 1440);  // no panel, to the right
    const ClampCase cases[] = {
        {"inside stays", {100, 100, 1300, 900}, {laptop}, {100, 100, 1300, 900}},
        {"above the panel moves down", {100, -200, 1300, 900}, {laptop}, {100, 30, 1300, 900}},
        {"on the panel moves down", {100, 10, 1300, 900}, {laptop}, {100, 30, 1300, 900}},
        {"the screen it lies on decides",
         {2000, -50, 1300, 900},
         {laptop, monitor},
         {2000, 0, 1300, 900}},
        {"mostly on the first screen",
         {1000, 5, 1300, 900},
         {laptop, monitor},
         {1000, 30, 1300, 900}},
        {"on no screen stays", {-5000, -5000, 100, 100}, {laptop}, {-5000, -5000, 100, 100}},
        {"no screens stays", {0, -10, 100, 100}, {}, {0, -10, 100, 100}},
    };
    for (const ClampCase& c : cases) {
        EXPECT_EQ(ConfigWindow::ScreenConstrainer::checkBounds(c.proposed, c.userAreas), c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace padchorus::test

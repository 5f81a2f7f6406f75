#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>

#include "ShellFixture.h"
#include "ui/SplashComponent.h"

namespace padchorus::test {
namespace {

using SplashTest = ShellTest;

// Real time with generous bounds: the fade timings are the splash's own constants, and the
// bounds only tell "fading in", "fully shown", "fading out" and "gone" apart.
TEST_F(SplashTest, fadesInStaysFadesOutAndDestroysItself) {
    QElapsedTimer clock;
    clock.start();
    QPointer<SplashComponent> splash = SplashComponent::showSplash();

    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_LT(splash->windowOpacity(), 0.5);
    EXPECT_EQ(splash->size(), QSize(256, 256));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(splash->focusPolicy(), Qt::NoFocus);

    ASSERT_TRUE(waitFor([&] { return splash && splash->windowOpacity() >= 1.0; }, 2000));
    EXPECT_LT(clock.elapsed(), SplashComponent::kShownUntilMs);

    ASSERT_TRUE(waitFor([&] { return splash && splash->windowOpacity() < 1.0; }, 5000));
    EXPECT_GE(clock.elapsed(), SplashComponent::kShownUntilMs);
    EXPECT_TRUE(splash->isVisible());

    ASSERT_TRUE(waitFor([&] { return splash.isNull(); }, 5000));
    EXPECT_GE(clock.elapsed(), SplashComponent::kShownUntilMs + SplashComponent::kFadeOutMs);
}

TEST_F(SplashTest, isCentredOnTheScreenAndNeverTakesFocus) {
    QPointer<SplashComponent> splash = SplashComponent::showSplash();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    EXPECT_LE(std::abs(splash->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(splash->geometry().center().y() - screen.center().y()), 1);
    EXPECT_TRUE(splash->testAttribute(Qt::WA_ShowWithoutActivating));
    delete splash;
}

}  // namespace
}  // namespace padchorus::test

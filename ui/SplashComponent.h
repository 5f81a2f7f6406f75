#pragma once

#include <QImage>
#include <QWidget>

class QPropertyAnimation;
class QTimer;

namespace padchorus {

// The start-up splash: the logo at 256 x 256, frameless, on top, centred. It fades in over
// 400 ms, stays until 2.5 s, fades out over 300 ms and then destroys itself. It never takes
// focus and nothing waits for it. Message thread.
class SplashComponent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 256;
    static constexpr int kFadeInMs = 400;
    static constexpr int kShownUntilMs = 2500;
    static constexpr int kFadeOutMs = 300;
    static constexpr int kDestroyAfterFadeOutMs = 350;

    // Creates, places and shows the splash; it owns itself from then on.
    static SplashComponent* showSplash();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SplashComponent();
    void animateOpacityTo(double opacity, int durationMs);
    void timerCallback();

    QImage image_;
    QPropertyAnimation* animator_ = nullptr;
    QTimer* timer_ = nullptr;
    bool fadingOut_ = false;
};

}  // namespace padchorus

/*
 * Shows a self-owning splash window whose life is driven by one single-shot timer and one opacity
 * animation. showSplash places the window, shows it transparent, starts the fade-in and arms the
 * timer. timerCallback then runs twice: first to start the fade-out, then to hide and delete the
 * window.
 */
#include "SplashComponent.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "Logo.h"

namespace padchorus {

SplashComponent::SplashComponent()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      image_(logoImage(kSize)),
      animator_(new QPropertyAnimation(this, "windowOpacity", this)),
      timer_(new QTimer(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
    timer_->setSingleShot(true);
    // A coarse timer may fire 5 % early, cutting the time the logo is fully shown.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SplashComponent::timerCallback);
}

SplashComponent* SplashComponent::showSplash() {
    auto* splash = new SplashComponent;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), splash->size());
        frame.moveCenter(screen->availableGeometry().center());
        splash->move(frame.topLeft());
    }
    // Opacity is set to 0 before show, so the window never flashes at full strength before the
    // fade begins.
    splash->setWindowOpacity(0.0);
    splash->show();
    splash->animateOpacityTo(1.0, kFadeInMs);
    // The timer counts from show, so the 400 ms fade-in falls within the 2500 ms.
    splash->timer_->start(kShownUntilMs);
    return splash;
}

void SplashComponent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void SplashComponent::animateOpacityTo(double opacity, int durationMs) {
    animator_->stop();
    animator_->setDuration(durationMs);
    // Starting from the current opacity lets a new fade pick up where an interrupted one stopped.
    animator_->setStartValue(windowOpacity());
    animator_->setEndValue(opacity);
    animator_->start();
}

void SplashComponent::timerCallback() {
    if (!fadingOut_) {
        fadingOut_ = true;
        animateOpacityTo(0.0, kFadeOutMs);
        // 350 ms gives the 300 ms fade-out 50 ms of margin before the window is hidden.
        timer_->start(kDestroyAfterFadeOutMs);
        return;
    }
    hide();
    deleteLater();
}

}  // namespace padchorus

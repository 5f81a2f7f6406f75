#include <QGuiApplication>
#include <QScreen>

#include "ConfigWindow.h"

namespace padchorus {

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

}  // namespace

QRect ConfigWindow::ScreenConstrainer::checkBounds(const QRect& proposed,
                                                   const QVector<QRect>& userAreas) {
    const QRect* screen = nullptr;
    qint64 best = 0;
    for (const QRect& area : userAreas) {
        if (overlap(proposed, area) > best) {
            best = overlap(proposed, area);
            screen = &area;
        }
    }
    if (screen == nullptr || proposed.top() >= screen->top()) return proposed;
    return proposed.translated(0, screen->top() - proposed.top());
}

QRect ConfigWindow::ScreenConstrainer::checkBounds(const QRect& proposed) const {
    QVector<QRect> userAreas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        userAreas.append(screen->availableGeometry());
    }
    return checkBounds(proposed, userAreas);
}

}  // namespace padchorus

/*
 * Builds the logo image and icon from one embedded PNG, scaling each size afresh from the loaded
 * original.
 */
#include "Logo.h"

namespace padchorus {

QImage logoImage(int size) {
    const QImage original(QStringLiteral(":/shell/icon.png"));
    return original.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon logoIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(logoImage(size)));
    }
    return icon;
}

}  // namespace padchorus

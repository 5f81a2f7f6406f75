#include "TrayIcon.h"

#include <QCoreApplication>
#include <QCursor>

#include "Logo.h"

namespace padchorus {

TrayIcon::TrayIcon(Callbacks callbacks) : callbacks_(std::move(callbacks)) {
    buildMenu();
    icon_.setIcon(logoIcon());
    icon_.setToolTip(QStringLiteral("PadChorus"));
    icon_.setContextMenu(&menu_);
    // The context menu answers a right click; a left click opens the same menu.
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) showMenuAt(QCursor::pos());
                     });
    icon_.show();
}

TrayIcon::~TrayIcon() {
    icon_.hide();
    icon_.setContextMenu(nullptr);
}

bool TrayIcon::isTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showWarning(const QString& title, const QString& text) {
    ++warningCount_;
    lastWarning_ = text;
    icon_.showMessage(title, text, QSystemTrayIcon::Warning);
}

void TrayIcon::buildMenu() {
    addItem(QStringLiteral("Open Config"), callbacks_.onOpenConfig);
    startWithDesktop_ = addItem(QStringLiteral("Start with the Desktop"), [this] {
        callbacks_.onStartWithDesktop(startWithDesktop_->isChecked());
    });
    startWithDesktop_->setCheckable(true);
    addItem(QStringLiteral("Check for Updates..."), callbacks_.onCheckForUpdates);
    addItem(QStringLiteral("Panic (All Notes Off)"), callbacks_.onPanic);
    menu_.addSeparator();
    addItem(QStringLiteral("Quit"), callbacks_.onQuit);
    // The file may have been added or removed by hand since the last look.
    QObject::connect(&menu_, &QMenu::aboutToShow,
                     [this] { startWithDesktop_->setChecked(callbacks_.isStartingWithDesktop()); });
    startWithDesktop_->setChecked(callbacks_.isStartingWithDesktop());
}

QAction* TrayIcon::addItem(const QString& text, const std::function<void()>& action) {
    QAction* item = menu_.addAction(text);
    // Queued: the menu has closed before the action runs, so "Quit" never destroys the menu
    // from inside its own signal.
    QObject::connect(item, &QAction::triggered, item, [action] {
        if (action) QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    });
    return item;
}

void TrayIcon::showMenuAt(const QPoint& position) {
    menu_.popup(position);
}

}  // namespace padchorus

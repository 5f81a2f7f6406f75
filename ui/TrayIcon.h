#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>

class QAction;

namespace padchorus {

// The program's presence on the desktop: the logo in the system tray with the tooltip
// "PadChorus" and one menu for a left or a right click. The menu and its actions exist whether
// or not the desktop shows a tray, so they can be reached (and tested) without one.
// Message thread; every callback runs there.
class TrayIcon {
public:
    struct Callbacks {
        std::function<void()> onOpenConfig;
        std::function<bool()> isStartingWithDesktop;
        std::function<void(bool)> onStartWithDesktop;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onPanic;
        std::function<void()> onQuit;
    };

    explicit TrayIcon(Callbacks callbacks);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // False when the desktop offers no system tray (the icon is then never seen).
    static bool isTrayAvailable();

    // A warning in a balloon at the icon; on a desktop without a tray it is not seen.
    void showWarning(const QString& title, const QString& text);
    // How many warnings were shown, and the text of the last one.
    int warningCount() const { return warningCount_; }
    const QString& lastWarning() const { return lastWarning_; }

    QMenu& menu() { return menu_; }
    const QSystemTrayIcon& icon() const { return icon_; }

private:
    void buildMenu();
    QAction* addItem(const QString& text, const std::function<void()>& action);
    void showMenuAt(const QPoint& position);

    Callbacks callbacks_;
    QMenu menu_;
    QAction* startWithDesktop_ = nullptr;
    QSystemTrayIcon icon_;
    int warningCount_ = 0;
    QString lastWarning_;
};

}  // namespace padchorus

#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <memory>
#include <string>

namespace padchorus {

class ConfigSession;
class MidiEngine;
class PageEventBatch;
class ReportFanout;
struct PageEvent;

// The one configuration window: the editor page in a web view, connected to the engine.
// Created on first use and hidden, not destroyed, when the user closes it (a close hides a
// top-level widget; the application must not quit on its last window closing). Hiding
// unloads the page and showing loads it afresh. The application destroys the window at
// shutdown, before the engine stops. Message thread only.
class ConfigWindow : public QWidget {
    Q_OBJECT
public:
    class WebView;

    // Keeps the title bar reachable: a window dragged above the usable top of its screen is
    // moved down to it, keeping its size.
    class ScreenConstrainer {
    public:
        // userAreas: each screen's area not covered by panels. The rectangle's screen is the
        // one it overlaps most; with none, the rectangle stays as proposed.
        static QRect checkBounds(const QRect& proposed, const QVector<QRect>& userAreas);
        QRect checkBounds(const QRect& proposed) const;
    };

    // The page's own background: what the window shows until the page has painted, so it
    // never flashes white.
    static QColor pageBackground();

    ConfigWindow(MidiEngine& engine, ConfigSession& configuration);
    ~ConfigWindow() override;

    // Shows the window, or brings it to the front when it is already shown.
    void showAndBringToFront();

    // The name of the preset last loaded from the page, kept in the title across hide and show.
    void setPresetName(const std::string& name);
    // Tells the page that the configuration in use is not on disk (the engine's save-failure
    // report), the way it is told of a refused save; dropped while the page is not shown.
    void showSaveFailure(const std::string& error);
    WebView* webView() const;
    // The engine's reports, gathered once a frame, for the page; dropped while it is not shown.
    // The window's own fanout calls it, or the program's shared one while a remote editor runs.
    void deliverReports(const PageEventBatch& batch);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void installEngineCallbacks();
    void sendReport(const PageEvent& event);
    void updateTitle();
    void centreOnScreen();

    QPointer<WebView> webView_;
    MidiEngine& engine_;
    std::string presetName_;
    ScreenConstrainer constrainer_;
    std::unique_ptr<ReportFanout> reports_;
};

}  // namespace padchorus
